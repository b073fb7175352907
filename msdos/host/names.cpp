#include "host/names.h"

#include <algorithm>

#include "host/host_dos.h"

namespace {

// The limit of a fully qualified name in MS-DOS, its terminating zero included.
constexpr size_t qualified_name_limit = 128;

bool has_forbidden_character(const std::string& component) {
    return std::any_of(component.begin(), component.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7F || is_forbidden_in_name(c);
    });
}

// Spaces at the end of a name or of its extension are no part of it, as in the name fields
// of an FCB: "NUL   " is NUL, and "NEW   .TXT" is NEW.TXT.
void drop_trailing_spaces(std::string& component) {
    size_t point = component.find('.');
    std::string base = component.substr(0, point);
    std::string extension = point == std::string::npos ? "" : component.substr(point);
    base.erase(base.find_last_not_of(' ') + 1);
    extension.erase(extension.find_last_not_of(' ') + 1);
    component = base + extension;
}

// MS-DOS keeps 8 characters of a name and 3 of its extension and drops the rest. A second
// point is no name at all: 3 in a folder's place, 2 in the file's.
dos_error cut_to_8_3(std::string& component, bool last) {
    size_t point = component.find('.');
    if (point == std::string::npos) {
        component.erase(std::min<size_t>(component.size(), 8));
        return dos_ok;
    }
    if (component.find('.', point + 1) != std::string::npos)
        return last ? dos_file_not_found : dos_path_not_found;
    std::string extension = component.substr(point + 1, 3);
    component.erase(std::min<size_t>(point, 8));
    component += "." + extension;
    return dos_ok;
}

// Adds the components of `path` to `components`, applying "." and ".." as it goes. A name
// from the program is cut to 8.3; the host's own current directory is taken as it is spelt.
dos_error add_components(const std::string& path, bool cut, std::vector<std::string>& components,
                         bool& last_has_wildcard) {
    std::vector<std::string> pieces;
    std::string piece;
    for (char c : path) {
        if (!is_separator(c)) {
            piece += c;
        } else if (!piece.empty()) {
            pieces.push_back(piece);
            piece.clear();
        }
    }
    if (!piece.empty())
        pieces.push_back(piece);

    last_has_wildcard = false;
    for (size_t i = 0; i < pieces.size(); ++i) {
        std::string& p = pieces[i];
        bool last = i + 1 == pieces.size();
        if (has_forbidden_character(p) || (has_wildcard(p.c_str()) && !last))
            return dos_path_not_found;
        if (cut)
            drop_trailing_spaces(p);
        if (p == ".")
            continue;
        if (p == "..") {
            // The drive is a jail: nothing above its root is clamped back to it.
            if (components.empty())
                return dos_path_not_found;
            components.pop_back();
            continue;
        }
        size_t kept = p.find_last_not_of('.');
        if (kept == std::string::npos)
            return dos_path_not_found; // "...": no name
        p.erase(kept + 1);
        if (cut) {
            if (dos_error e = cut_to_8_3(p, last); e != dos_ok)
                return e;
        }
        components.push_back(p);
        last_has_wildcard = last && has_wildcard(p.c_str());
    }
    return dos_ok;
}

// The device that a last component names, whatever its extension: CON or NUL, or 5 for the
// other reserved device names.
dos_error device_named(const std::string& component, dos_device& device) {
    std::string base = upper_case(component.substr(0, component.find('.')));
    device = base == "NUL"   ? dos_device::null
             : base == "CON" ? dos_device::console
                             : dos_device::none;
    for (const char* reserved : {"AUX", "PRN", "COM1", "COM2", "COM3", "COM4", "LPT1", "LPT2",
                                 "LPT3", "CLOCK$", "CONFIG$"})
        if (base == reserved)
            return dos_access_denied;
    return dos_ok;
}

} // namespace

std::string upper_case(std::string text) {
    for (char& c : text)
        c = upper(c);
    return text;
}

bool dos_can_hold(const std::string& component) {
    if (component.find_first_not_of('.') == std::string::npos || component.back() == '.' ||
        has_forbidden_character(component) || has_wildcard(component.c_str()) ||
        component.find('\\') != std::string::npos)
        return false;
    std::string kept = component;
    drop_trailing_spaces(kept);
    return kept == component;
}

dos_error parse_name(const char* dos_name, parsed_name& name) {
    name = parsed_name{};
    std::string rest = dos_name;
    int drive = settings().current_drive;
    if (rest.size() >= 2 && rest[1] == ':') {
        char letter = upper(rest[0]);
        if (letter < 'A' || letter > 'Z')
            return dos_path_not_found;
        drive = letter - 'A';
        rest.erase(0, 2);
    }
    if (rest.empty() || settings().drives[drive] == nullptr)
        return dos_path_not_found;
    name.drive = static_cast<uint8_t>(drive);

    const std::string& current = settings().current_directory;
    bool relative = !is_separator(rest[0]) && drive == settings().current_drive;
    // As MS-DOS qualifies it: the drive and "\", the current directory and "\" for a relative
    // name, the name as written, and the terminating zero.
    size_t start = std::min(rest.find_first_not_of("\\/"), rest.size());
    size_t qualified =
        3 + (relative && current.size() > 1 ? current.size() : 0) + (rest.size() - start) + 1;
    if (qualified > qualified_name_limit)
        return dos_path_not_found;
    // A device may be named with its colon ("NUL:"); nothing else may.
    bool colon = rest.back() == ':';
    if (colon)
        rest.pop_back();

    if (relative && add_components(current, false, name.components, name.wildcard) != dos_ok)
        name.components.clear();
    if (dos_error e = add_components(rest, true, name.components, name.wildcard); e != dos_ok)
        return e;
    if (name.components.empty() || name.wildcard)
        return colon ? dos_path_not_found : dos_ok;
    if (dos_error e = device_named(name.components.back(), name.device); e != dos_ok)
        return e;
    return colon && name.device == dos_device::none ? dos_path_not_found : dos_ok;
}
