// Functions 3Ch to 42h and 5Bh: create, open, close, read, write, delete, seek and create new.
#include <cstdio>
#include <fcntl.h>
#include <memory>

#include "dos_calls.h"
#include "host/drives/drive.h"
#include "host/errors.h"
#include "host/handles.h"
#include "host/open_files/device_file.h"
#include "host/services/named_file.h"
#include "host/services/services.h"

namespace {

// MS-DOS 2 knows only the access codes 0 to 2. Version 3 added the sharing mode in bits 4 to
// 6 (0 to 4; there is one program and nothing to share with, so all are granted) and the
// inheritance flag in bit 7. What SHARE refuses whatever the modes is refused by
// check_not_open.
dos_error check_open_mode(uint8_t mode) {
    if ((mode & 3) == 3)
        return dos_invalid_access;
    if (settings().major_version < 3)
        return mode > 2 ? dos_invalid_access : dos_ok;
    if ((mode & 0x08) != 0 || ((mode >> 4) & 7) > 4)
        return dos_invalid_access;
    return dos_ok;
}

// MS-DOS's sharing rule, as SHARE keeps it: a file that a handle holds is neither emptied by a
// create nor deleted, whatever name reaches it (a link, a second drive letter on its folder),
// so that a program never throws away what it is reading. The drive says which file the name
// reaches now, without opening it; where it reaches none, the call has nothing to protect, or
// refuses on its own.
dos_error check_not_open(drive& on, const parsed_name& name) {
    file_identity reached;
    if (on.identity(name, reached) != dos_ok)
        return dos_ok;
    return file_is_open(reached) ? dos_access_denied : dos_ok;
}

dos_error give_handle(std::unique_ptr<open_file> file, dos_registers& r) {
    uint16_t handle = 0;
    if (dos_error e = add_handle(std::move(file), handle); e != dos_ok)
        return e;
    r.ax = handle;
    return dos_ok;
}

// A handle on a device. NUL reads as empty and takes every write. CON is the console: what
// the program's standard input is when opened for reading only, else what its standard output
// is.
dos_error open_device(dos_device device, bool readable, bool writable, uint16_t& handle) {
    int fd = -1;
    if (device == dos_device::null) {
        fd = open("/dev/null", O_RDWR | O_CLOEXEC | O_NOCTTY);
    } else {
        uint16_t console = readable && !writable ? standard_input : standard_output;
        // The new handle shares the stream's descriptor. A handle that now holds a file of an
        // image drive is no console: the host's stream is.
        if (open_file* standard = file_of_handle(console); standard != nullptr)
            if (dos_error e = standard->share_descriptor(fd); e != dos_ok)
                return e;
        if (fd < 0)
            fd = fcntl(console, F_DUPFD_CLOEXEC, 3);
    }
    if (fd < 0)
        return last_host_error();
    return add_handle(std::make_unique<device_file>(fd, readable, writable), handle);
}

dos_error give_device(dos_device device, bool readable, bool writable, dos_registers& r) {
    uint16_t handle = 0;
    if (dos_error e = open_device(device, readable, writable, handle); e != dos_ok)
        return e;
    r.ax = handle;
    return dos_ok;
}

// Functions 3Ch and 5Bh: CX holds the attributes of a new file. A name with a wildcard gives 3,
// as a name whose path cannot be made does. 5Bh makes a file only where the name is not taken,
// and gives 80 otherwise, decided by the drive in the step that makes the entry (a file open
// through another handle is refused so too). A device opens alike for both.
dos_error create_file(dos_registers& r, bool only_new) {
    if ((r.cx & ~uint16_t{attribute::settable}) != 0)
        return dos_access_denied;
    parsed_name name;
    drive* on = nullptr;
    if (dos_error e = resolve_name(request_name(r), name, on); e != dos_ok)
        return e;
    if (name.device != dos_device::none)
        return give_device(name.device, true, true, r);
    if (name.wildcard)
        return name_with_wildcard(*on, name, dos_path_not_found);
    if (!only_new)
        if (dos_error e = check_not_open(*on, name); e != dos_ok)
            return e;
    std::unique_ptr<open_file> file;
    uint8_t attributes = static_cast<uint8_t>(r.cx);
    dos_error e =
        only_new ? on->create_new(name, attributes, file) : on->create(name, attributes, file);
    if (e != dos_ok)
        return e;
    return give_handle(std::move(file), r);
}

} // namespace

dos_error service_create(dos_registers& r) {
    return create_file(r, false);
}

// Function 5Bh came with version 3.
dos_error service_create_new(dos_registers& r) {
    if (settings().major_version < 3)
        return dos_invalid_function;
    return create_file(r, true);
}

// AL holds the access code and, from version 3 on, the sharing mode. A name with a wildcard
// names no file: 2.
dos_error service_open(dos_registers& r) {
    uint8_t mode = low_byte(r.ax);
    if (dos_error e = check_open_mode(mode); e != dos_ok)
        return e;
    parsed_name name;
    drive* on = nullptr;
    if (dos_error e = resolve_name(request_name(r), name, on); e != dos_ok)
        return e;
    uint8_t access = mode & 3;
    if (name.device != dos_device::none)
        return give_device(name.device, access != open_mode::write, access != open_mode::read, r);
    if (name.wildcard)
        return name_with_wildcard(*on, name, dos_file_not_found);
    std::unique_ptr<open_file> file;
    if (dos_error e = on->open(name, access, file); e != dos_ok)
        return e;
    return give_handle(std::move(file), r);
}

dos_error service_close(dos_registers& r) {
    dos_error e = close_handle(r.bx);
    if (e != dos_ok)
        report_drives_not_put_out();
    return e;
}

dos_error service_read(dos_registers& r) {
    char* bytes = request_bytes(r, r.cx);
    size_t done = 0;
    dos_error e = read_handle(r.bx, bytes, r.cx, done);
    if (e == dos_ok)
        r.ax = static_cast<uint16_t>(done);
    return e;
}

// A full disk is no error: AX tells how many bytes were written.
dos_error service_write(dos_registers& r) {
    const char* bytes = request_bytes(r, r.cx);
    size_t done = 0;
    dos_error e = write_handle(r.bx, bytes, r.cx, done);
    if (e == dos_ok)
        r.ax = static_cast<uint16_t>(done);
    return e;
}

dos_error service_remove(dos_registers& r) {
    parsed_name name;
    drive* on = nullptr;
    if (dos_error e = resolve_named_file(r, name, on); e != dos_ok)
        return e;
    if (dos_error e = check_not_open(*on, name); e != dos_ok)
        return e;
    return on->remove(name);
}

// AL = 0 counts CX:DX from the start, as an unsigned position; AL = 1 from the current
// position and AL = 2 from the end, as a signed distance. The new position goes to DX:AX.
dos_error service_seek(dos_registers& r) {
    uint8_t origin = low_byte(r.ax);
    if (origin > 2)
        return dos_invalid_function;
    uint32_t distance = static_cast<uint32_t>(r.cx) << 16 | r.dx;
    int64_t offset = origin == 0 ? int64_t{distance} : int64_t{static_cast<int32_t>(distance)};
    int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END;
    uint32_t position = 0;
    dos_error e = seek_handle(r.bx, offset, whence, position);
    if (e == dos_ok) {
        r.ax = static_cast<uint16_t>(position & 0xFFFF);
        r.dx = static_cast<uint16_t>(position >> 16);
    }
    return e;
}
