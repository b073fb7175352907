#include "host/names.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>
#include <vector>

#include "host/host_dos.h"

namespace {

bool is_separator(char c) {
    return c == '\\' || c == '/';
}

std::string upper_case(std::string text) {
    for (char& c : text)
        c = upper(c);
    return text;
}

bool same_ignoring_case(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return upper(x) == upper(y); });
}

bool has_wildcard(const std::string& component) {
    return component.find_first_of("*?") != std::string::npos;
}

bool has_control_character(const std::string& component) {
    return std::any_of(component.begin(), component.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

std::string join(const std::string& folder, const std::string& entry) {
    return folder == "/" ? folder + entry : folder + "/" + entry;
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
        if (has_control_character(p) || (has_wildcard(p) && !last))
            return dos_path_not_found;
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
        last_has_wildcard = last && has_wildcard(p);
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
    for (const char* reserved :
         {"AUX", "PRN", "COM1", "COM2", "COM3", "COM4", "LPT1", "LPT2", "LPT3"})
        if (base == reserved)
            return dos_access_denied;
    return dos_ok;
}

// The host's spelling of `component` in `folder`: the exact name when it is there, else the
// first entry in byte order that matches without regard to case; empty when none does.
std::string find_entry(const std::string& folder, const std::string& component) {
    struct stat st;
    if (lstat(join(folder, component).c_str(), &st) == 0)
        return component;
    std::string found;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return found;
    while (const dirent* e = readdir(dir)) {
        std::string entry = e->d_name;
        if (entry != "." && entry != ".." && same_ignoring_case(entry, component) &&
            (found.empty() || entry < found))
            found = entry;
    }
    closedir(dir);
    return found;
}

bool lies_inside(const std::string& root, const std::string& real) {
    if (root == "/")
        return true;
    return real == root || (real.compare(0, root.size(), root) == 0 && real[root.size()] == '/');
}

// A symbolic link is followed only when it ends at something inside the drive's root.
bool link_stays_inside(const std::string& root, const std::string& link) {
    char real[PATH_MAX];
    return realpath(link.c_str(), real) != nullptr && lies_inside(root, real);
}

} // namespace

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

dos_error resolve_name(const char* dos_name, host_name& name) {
    name = host_name{};
    std::string rest = dos_name;
    int drive = settings().current_drive;
    if (rest.size() >= 2 && rest[1] == ':') {
        char letter = upper(rest[0]);
        if (letter < 'A' || letter > 'Z')
            return dos_path_not_found;
        drive = letter - 'A';
        rest.erase(0, 2);
    }
    if (rest.empty() || settings().drive_root[drive].empty())
        return dos_path_not_found;
    char real_root[PATH_MAX];
    if (realpath(settings().drive_root[drive].c_str(), real_root) == nullptr)
        return dos_path_not_found;
    std::string root = real_root;
    name.drive = static_cast<uint8_t>(drive);

    std::vector<std::string> components;
    bool wildcard = false;
    if (!is_separator(rest[0]) && drive == settings().current_drive &&
        add_components(settings().current_directory, false, components, wildcard) != dos_ok)
        components.clear();
    if (dos_error e = add_components(rest, true, components, wildcard); e != dos_ok)
        return e;
    if (!components.empty() && !wildcard) {
        if (dos_error e = device_named(components.back(), name.device); e != dos_ok)
            return e;
        if (name.device != dos_device::none) {
            name.exists = true;
            return dos_ok;
        }
    }

    std::string path = root;
    for (size_t i = 0; i < components.size(); ++i) {
        bool last = i + 1 == components.size();
        if (last && wildcard) {
            name.entry = components[i];
            name.path = join(path, name.entry);
            name.wildcard = true;
            return dos_ok;
        }
        std::string entry = find_entry(path, components[i]);
        if (entry.empty()) {
            if (!last)
                return dos_path_not_found;
            name.entry = upper_case(components[i]);
            name.path = join(path, name.entry);
            return dos_ok;
        }
        std::string next = join(path, entry);
        struct stat st;
        if (lstat(next.c_str(), &st) != 0)
            return dos_path_not_found;
        if (S_ISLNK(st.st_mode) && !link_stays_inside(root, next))
            return dos_access_denied;
        if (!last && (stat(next.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)))
            return dos_path_not_found;
        path = next;
        name.entry = entry;
    }
    name.path = path;
    name.exists = true;
    return dos_ok;
}

dos_error resolve_file_name(const char* dos_name, host_name& name) {
    if (dos_error e = resolve_name(dos_name, name); e != dos_ok)
        return e;
    return name.device == dos_device::none ? dos_ok : dos_access_denied;
}
