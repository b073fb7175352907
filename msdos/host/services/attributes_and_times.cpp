// Functions 43h and 57h: the attribute byte of a file or directory and the date and time of an
// open file, wherever the drive keeps them.
#include "dos_calls.h"
#include "host/handles.h"
#include "host/services/named_file.h"
#include "host/services/services.h"

// AL = 0 gives the attributes in CX, AL = 1 sets them from CX. The volume label and directory
// bits cannot be set, nor bits that MS-DOS does not define.
dos_error service_attributes(dos_registers& r) {
    uint8_t action = low_byte(r.ax);
    if (action > 1)
        return dos_invalid_function;
    parsed_name name;
    drive* on = nullptr;
    if (dos_error e = resolve_named_file(r, name, on); e != dos_ok)
        return e;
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

// AL = 0 gives the modification time of the handle's file as time in CX and date in DX;
// AL = 1 sets it from them.
dos_error service_file_time(dos_registers& r) {
    uint8_t action = low_byte(r.ax);
    if (action > 1)
        return dos_invalid_function;
    if (action == 1)
        return set_handle_stamp(r.bx, dos_file_time{r.cx, r.dx});
    dos_file_time stamp{};
    if (dos_error e = get_handle_stamp(r.bx, stamp); e != dos_ok)
        return e;
    r.cx = stamp.time;
    r.dx = stamp.date;
    return dos_ok;
}
