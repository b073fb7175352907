// The MS-DOS rules for names, the same on every kind of drive: which drive a name is on, its
// components from the drive's root, and whether it names a device. Looking the components up
// is the drive's own business.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dos_error.h"
#include "name_characters.h"

// CON and NUL are devices in every folder, with any extension, with their colon and with
// trailing spaces; the other reserved device names (CLOCK$ and CONFIG$ among them) are
// refused, so that no file is ever made under a device's name.
enum class dos_device : uint8_t { none, null, console };

struct parsed_name {
    uint8_t drive = 0; // 0 for A
    // From the drive's root, "." and ".." applied, each cut to 8.3 but spelt as the program
    // spelt it; empty for the root.
    std::vector<std::string> components;
    bool wildcard = false;                // the last component holds * or ?
    dos_device device = dos_device::none; // a device: `components` are of no use
};

// A name in upper case, as MS-DOS makes it: only the ASCII letters change.
std::string upper_case(std::string text);

// Whether MS-DOS can hold the name of a host folder, as a component of the current directory:
// the rules below would neither refuse it nor change it. Not only points, no control or
// forbidden character, no wildcard, no backslash, no point or space at its end.
bool dos_can_hold(const std::string& component);

// Takes a name apart as MS-DOS does: an optional drive letter and colon, backslash or slash
// between components, relative to the drive's current directory unless it starts with a
// separator, "." and ".." applied, trailing dots and spaces dropped ("README." has no
// extension, "NEW   .TXT" is "NEW.TXT"), each component cut to 8 characters and its extension
// to 3 ("LONGFILENAME.TEXT" is "LONGFILE.TEX").
// Gives 3 for an empty name, an unmapped drive, a fully qualified form longer than MS-DOS's
// 128 bytes, a ".." above the drive's root, a wildcard or a second point before the last
// component, a control or forbidden character anywhere (name_characters.h), or a colon behind
// a name that is no device; 2 for a second point in the last component; 5 for a reserved
// device name.
dos_error parse_name(const char* dos_name, parsed_name& name);
