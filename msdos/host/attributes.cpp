// Function 43h: the attribute byte of a file or directory, wherever the drive keeps it.
#include "dos_calls.h"
#include "host/drives/drive.h"
#include "host/services.h"

// AL = 0 gives the attributes in CX, AL = 1 sets them from CX. The volume label and directory
// bits cannot be set, nor bits that MS-DOS does not define; a name with a wildcard names no
// file.
dos_error service_attributes(dos_registers& r) {
    uint8_t action = low_byte(r.ax);
    if (action > 1)
        return dos_invalid_function;
    parsed_name name;
    drive* on = nullptr;
    if (dos_error e = resolve_file_name(request_name(r), name, on); e != dos_ok)
        return e;
    if (name.wildcard)
        return name_with_wildcard(*on, name, dos_file_not_found);
    uint8_t attributes = 0;
    if (action == 0 || (r.cx & ~uint16_t{attribute::settable}) != 0) {
        if (dos_error e = on->get_attributes(name, attributes); e != dos_ok)
            return e;
        if (action == 1)
            return dos_access_denied;
        r.cx = attributes;
        return dos_ok;
    }
    return on->set_attributes(name, static_cast<uint8_t>(r.cx));
}
