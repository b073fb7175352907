// MS-DOS names of files as host paths. A drive is a jail: no name, however it is made, reaches
// a host file outside the drive's root.
#pragma once

#include <cstdint>
#include <string>

#include "dos_error.h"

// CON and NUL are devices in every folder and with any extension; the other reserved device
// names are refused, so that no host file is ever made under a device's name.
enum class dos_device : uint8_t { none, null, console };

struct host_name {
    std::string path;  // the host path
    std::string entry; // the last component as the host spells it, in upper case when it is
                       // missing (as a new file is named); empty for a drive's root
    uint8_t drive = 0; // 0 for A
    bool exists = false;
    bool wildcard = false;                // the last component holds * or ?; `exists` is then false
    dos_device device = dos_device::none; // a device: `path` and `entry` are empty
};

// A character of a name in upper case, as MS-DOS makes it: only the ASCII letters change.
char upper(char c);

// Resolves a name as MS-DOS takes it: an optional drive letter and colon, backslash or slash
// between components, relative to the drive's current directory unless it starts with a
// separator, "." and ".." applied before anything is looked up, trailing dots dropped
// ("README." has no extension), each component cut to 8 characters and its extension to 3
// ("LONGFILENAME.TEXT" is "LONGFILE.TEX"), and looked up without regard to case, an exact
// match preferred.
// Gives 3 for an empty name, an unmapped drive, a ".." above the drive's root, a missing or
// non-directory intermediate component, a wildcard or a second point before the last
// component, or a control character anywhere; 2 for a second point in the last component; 5
// for a reserved device name or a symbolic link that leads outside the drive's root or
// nowhere. A missing last component is no error here: `exists` tells.
dos_error resolve_name(const char* dos_name, host_name& name);

// The same for the functions that work on files only (delete, attributes, find): a device is
// no file, and gives 5.
dos_error resolve_file_name(const char* dos_name, host_name& name);
