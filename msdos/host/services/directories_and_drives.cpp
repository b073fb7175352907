// Functions 19h and 47h: the current drive, and the current directory of a drive, from the
// settings.
#include <cstring>
#include <string>

#include "dos_calls.h"
#include "host/host_dos.h"
#include "host/names.h"
#include "host/services/services.h"

namespace {

// The path from the root in 64 bytes, its NUL included: all that MS-DOS keeps.
constexpr size_t directory_room = 64;

} // namespace

// The drive goes to AL, 0 for A.
dos_error service_get_current_drive(dos_registers& r) {
    r.ax = make_word(high_byte(r.ax), static_cast<uint8_t>(settings().current_drive));
    return dos_ok;
}

// DL names the drive, 0 the current one and 1 for A; DS:SI receives the path from the root
// without drive and leading backslash, in upper case as MS-DOS keeps names. Only the current
// drive has a current directory below its root. One deeper than MS-DOS can hold is a failure
// of the host's: MS-DOS itself can give only 15 (invalid drive).
dos_error service_get_current_directory(dos_registers& r) {
    char* area = request_bytes_at_si(r, directory_room);
    uint8_t asked = low_byte(r.dx);
    int drive = asked == 0 ? settings().current_drive : asked - 1;
    if (drive >= 26 || settings().drives[drive] == nullptr)
        return dos_invalid_drive;
    // The settings keep it as "\DOCS\OLD", or "\" for the root.
    const std::string& current = settings().current_directory;
    std::string path =
        drive == settings().current_drive && current.size() > 1 ? current.substr(1) : "";
    if (path.size() >= directory_room)
        return dos_general_failure;
    for (char& c : path)
        c = upper(c);
    std::memcpy(area, path.c_str(), path.size() + 1);
    r.ax = 0x0100; // as MS-DOS leaves it
    return dos_ok;
}
