// The host's MS-DOS settings: which host folder or disk image is which drive, the current
// drive and the version that function 30h reports. All of them come from MSDOS_* environment
// variables.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "host/drives/drive.h"
#include "host/errors.h"
#include "host/host_dos.h"
#include "host/names.h"
#include "host/posix_files.h"

extern char** environ;

namespace {

std::string real_path(const std::string& path) {
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved) == nullptr)
        return path;
    return resolved;
}

bool parse_number(const std::string& text, int max_digits, int& value) {
    if (text.empty() || static_cast<int>(text.size()) > max_digits)
        return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

// "major.minor": 2.11, 3.10, 1.25, 5.00; a single minor digit counts in tenths (3.1 is 3.10).
bool parse_version(const std::string& text, uint8_t& major, uint8_t& minor) {
    size_t point = text.find('.');
    if (point == std::string::npos)
        return false;
    int ma = 0, mi = 0;
    std::string minor_text = text.substr(point + 1);
    if (!parse_number(text.substr(0, point), 3, ma) || ma > 255 || !parse_number(minor_text, 2, mi))
        return false;
    if (minor_text.size() == 1)
        mi *= 10;
    major = static_cast<uint8_t>(ma);
    minor = static_cast<uint8_t>(mi);
    return true;
}

bool parse_letter(const std::string& text, int& drive) {
    if (text.size() != 1 || text[0] < 'A' || text[0] > 'Z')
        return false;
    drive = text[0] - 'A';
    return true;
}

// A drive letter as a value: MS-DOS takes "c" for C.
bool parse_letter_value(std::string text, int& drive) {
    if (text.size() == 1)
        text[0] = upper(text[0]);
    return parse_letter(text, drive);
}

// A host name on one line: control characters as \xNN.
std::string printable(const std::string& text) {
    std::string shown;
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) {
            shown += c;
            continue;
        }
        const char digits[] = "0123456789ABCDEF";
        shown += std::string("\\x") + digits[byte >> 4] + digits[byte & 0x0F];
    }
    return shown;
}

// The DOS form of `folder` below `root` ("\DOCS\OLD"), or "\" when it does not lie below.
// False, with the problem, where a folder on the way has a name that MS-DOS cannot hold: as
// the current directory, it would name another folder or none.
bool directory_below(const std::string& root, const std::string& folder, std::string& directory,
                     std::string& problem) {
    directory = "\\";
    std::string prefix = root == "/" ? root : root + "/";
    if (folder == root || folder.compare(0, prefix.size(), prefix) != 0)
        return true;
    std::string below = folder.substr(prefix.size());
    for (size_t at = 0; at < below.size();) {
        size_t end = std::min(below.find('/', at), below.size());
        std::string component = below.substr(at, end - at);
        if (!dos_can_hold(component)) {
            problem = "the working folder " + printable(folder) +
                      " has a name that MS-DOS cannot hold: \"" + printable(component) + "\"";
            return false;
        }
        directory += component + (end < below.size() ? "\\" : "");
        at = end + 1;
    }
    return true;
}

// MSDOS_READ_ONLY: the letters of the drives that are write-protected ("A", "AC").
bool load_write_protection(bool (&write_protected)[26], std::string& problem) {
    const char* letters = std::getenv("MSDOS_READ_ONLY");
    for (const char* c = letters; c != nullptr && *c != '\0'; ++c) {
        int drive = 0;
        if (!parse_letter_value(std::string(1, *c), drive)) {
            problem = std::string("MSDOS_READ_ONLY=") + letters +
                      " is not a list of drive letters (such as A or AC)";
            return false;
        }
        write_protected[drive] = true;
    }
    return true;
}

// Every MSDOS_DRIVE_x setting; without one, drive C is the working folder.
bool load_drives(host_settings& s, std::string& problem) {
    bool write_protected[26] = {};
    if (!load_write_protection(write_protected, problem))
        return false;
    static const char drive_prefix[] = "MSDOS_DRIVE_";
    bool any_drive = false;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string e = *entry;
        if (e.compare(0, sizeof drive_prefix - 1, drive_prefix) != 0)
            continue;
        size_t equals = e.find('=');
        std::string name = e.substr(0, equals);
        std::string value = equals == std::string::npos ? "" : e.substr(equals + 1);
        int drive = 0;
        if (!parse_letter(name.substr(sizeof drive_prefix - 1), drive)) {
            problem = name + " names no drive letter (A to Z)";
            return false;
        }
        if (!map_drive(s, drive, value, problem, write_protected[drive]))
            return false;
        any_drive = true;
    }
    if (!any_drive && !map_drive(s, 2, ".", problem, write_protected[2]))
        return false;
    for (int drive = 0; drive < 26; ++drive) {
        if (write_protected[drive] && s.drives[drive] == nullptr) {
            char letter = static_cast<char>('A' + drive);
            problem = std::string("MSDOS_READ_ONLY names drive ") + letter +
                      ":, which is not mapped (MSDOS_DRIVE_" + letter + ")";
            return false;
        }
    }
    return true;
}

bool load_current_drive(host_settings& s, std::string& problem) {
    s.current_drive = 2;
    if (const char* letter = std::getenv("MSDOS_CURRENT_DRIVE")) {
        if (!parse_letter_value(letter, s.current_drive)) {
            problem =
                std::string("MSDOS_CURRENT_DRIVE=") + letter + " is not a drive letter (A to Z)";
            return false;
        }
    }
    if (s.drives[s.current_drive] == nullptr) {
        problem = std::string("the current drive ") + static_cast<char>('A' + s.current_drive) +
                  ": is not mapped to a folder or a disk image (MSDOS_DRIVE_" +
                  static_cast<char>('A' + s.current_drive) + ")";
        return false;
    }
    return true;
}

bool load_version(host_settings& s, std::string& problem) {
    s.major_version = default_major_version;
    s.minor_version = default_minor_version;
    if (const char* version = std::getenv("MSDOS_VERSION")) {
        if (!parse_version(version, s.major_version, s.minor_version)) {
            problem = std::string("MSDOS_VERSION=") + version +
                      " is not a version of the form major.minor (such as 2.11)";
            return false;
        }
    }
    return true;
}

// The working folder as the current drive's current directory; it cannot lie inside an image.
bool load_current_directory(host_settings& s, std::string& problem) {
    const std::string& path = s.drive_path[s.current_drive];
    s.current_directory = "\\";
    return !is_folder(path) || directory_below(path, real_path("."), s.current_directory, problem);
}

} // namespace

bool map_drive(host_settings& s, int letter, const std::string& path, std::string& problem,
               bool write_protected) {
    std::string setting =
        std::string("MSDOS_DRIVE_") + static_cast<char>('A' + letter) + "=" + path;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        problem = setting + (errno == ENOENT || errno == ENOTDIR
                                 ? " does not exist"
                                 : std::string(": ") + std::strerror(errno));
        return false;
    }
    std::string reason;
    if (S_ISREG(st.st_mode)) {
        // One image on two letters would be two file systems that know nothing of each other.
        for (int other = 0; other < 26; ++other) {
            struct stat mapped;
            if (other != letter && !s.drive_path[other].empty() &&
                stat(s.drive_path[other].c_str(), &mapped) == 0 && S_ISREG(mapped.st_mode) &&
                mapped.st_dev == st.st_dev && mapped.st_ino == st.st_ino) {
                problem = setting + ": the image is mapped as drives " +
                          static_cast<char>('A' + std::min(letter, other)) + " and " +
                          static_cast<char>('A' + std::max(letter, other));
                return false;
            }
        }
        // Mounted now, so that a bad or locked image stops the run before it starts.
        s.drives[letter] = mount_image_drive(path, write_protected, reason);
        if (s.drives[letter] != nullptr && !s.drives[letter]->why_write_protected().empty())
            report_problem(setting + ": " + s.drives[letter]->why_write_protected() +
                           ", so it is served write-protected");
        if (s.drives[letter] != nullptr && !s.drives[letter]->note_at_mount().empty())
            report_problem(setting + ": " + s.drives[letter]->note_at_mount());
    } else if (S_ISDIR(st.st_mode)) {
        s.drives[letter] = mount_folder_drive(real_path(path), reason);
        if (write_protected && s.drives[letter] != nullptr)
            s.drives[letter] = write_protected_drive(std::move(s.drives[letter]));
    } else {
        problem = setting + " is not a folder or a disk image file";
        return false;
    }
    if (s.drives[letter] == nullptr) {
        problem = setting + ": " + reason;
        return false;
    }
    s.drive_path[letter] = real_path(path);
    return true;
}

bool load_settings(host_settings& loaded, std::string& problem) {
    // Built afresh, and handed over only whole: nothing of an earlier load or of a refused one
    // stays behind.
    host_settings s{};
    if (!load_drives(s, problem) || !load_current_drive(s, problem) || !load_version(s, problem) ||
        !load_current_directory(s, problem))
        return false;
    loaded = s;
    return true;
}
