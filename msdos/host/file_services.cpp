// Functions 3Ch to 42h: create, open, close, read, write, delete and seek.
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dos_calls.h"
#include "host/attributes.h"
#include "host/errors.h"
#include "host/handles.h"
#include "host/names.h"
#include "host/posix_files.h"
#include "host/services.h"

namespace {

// MS-DOS 2 knows only the access codes 0 to 2. Version 3 added the sharing mode in bits 4 to
// 6 (0 to 4; there is one program and nothing to share with, so all are granted) and the
// inheritance flag in bit 7.
dos_error check_open_mode(uint8_t mode) {
    if ((mode & 3) == 3)
        return dos_invalid_access;
    if (settings().major_version < 3)
        return mode > 2 ? dos_invalid_access : dos_ok;
    if ((mode & 0x08) != 0 || ((mode >> 4) & 7) > 4)
        return dos_invalid_access;
    return dos_ok;
}

bool is_character_device(int fd) {
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISCHR(st.st_mode);
}

dos_error add_open_file(int fd, bool readable, bool writable, uint8_t drive, uint16_t& handle) {
    open_file file;
    file.fd = fd;
    file.readable = readable;
    file.writable = writable;
    file.device = is_character_device(fd);
    file.drive = drive;
    return add_handle(file, handle);
}

// NUL reads as empty and takes every write. CON is the console: what the program's standard
// input is when opened for reading only, else what its standard output is.
dos_error open_device(dos_device device, bool readable, bool writable, uint16_t& handle) {
    int fd = -1;
    if (device == dos_device::null) {
        fd = open("/dev/null", O_RDWR | O_CLOEXEC | O_NOCTTY);
    } else {
        uint16_t console = readable && !writable ? standard_input : standard_output;
        const open_file* standard = file_of_handle(console);
        fd = fcntl(standard != nullptr ? standard->fd : console, F_DUPFD_CLOEXEC, 3);
    }
    if (fd < 0)
        return last_host_error();
    open_file file;
    file.fd = fd;
    file.readable = readable;
    file.writable = writable;
    file.device = true;
    file.drive = static_cast<uint8_t>(settings().current_drive);
    return add_handle(file, handle);
}

} // namespace

// CX holds the attributes of a new file. A name with a wildcard gives 3, as a name whose
// path cannot be made does.
dos_error service_create(dos_registers& r) {
    if ((r.cx & ~uint16_t{attribute::read_only | attribute::hidden | attribute::system |
                          attribute::archive}) != 0)
        return dos_access_denied;
    host_name name;
    if (dos_error e = resolve_name(request_name(r), name); e != dos_ok)
        return e;
    if (name.wildcard)
        return dos_path_not_found;
    if (name.device != dos_device::none) {
        uint16_t handle = 0;
        if (dos_error e = open_device(name.device, true, true, handle); e != dos_ok)
            return e;
        r.ax = handle;
        return dos_ok;
    }
    uint8_t old_attributes = 0;
    if (name.exists) {
        if (is_folder(name.path) || is_read_only(name.path))
            return dos_access_denied;
        if (dos_error e = read_attributes(name.path, old_attributes); e != dos_ok)
            return e;
    }
    int fd = open(name.path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0)
        return last_host_error();
    uint8_t attributes = static_cast<uint8_t>(r.cx);
    if (attributes == 0)
        attributes = attribute::archive;
    if ((name.exists && attributes != old_attributes) ||
        (!name.exists && attributes != attribute::archive)) {
        if (dos_error e = write_attributes(name.path, attributes); e != dos_ok) {
            close(fd);
            return e;
        }
    }
    uint16_t handle = 0;
    if (dos_error e = add_open_file(fd, true, true, name.drive, handle); e != dos_ok)
        return e;
    r.ax = handle;
    return dos_ok;
}

// AL holds the access code and, from version 3 on, the sharing mode. A name with a wildcard
// names no file: 2.
dos_error service_open(dos_registers& r) {
    uint8_t mode = low_byte(r.ax);
    if (dos_error e = check_open_mode(mode); e != dos_ok)
        return e;
    host_name name;
    if (dos_error e = resolve_name(request_name(r), name); e != dos_ok)
        return e;
    if (!name.exists)
        return dos_file_not_found;
    uint8_t access = mode & 3;
    bool readable = access != open_mode::write;
    bool writable = access != open_mode::read;
    if (name.device != dos_device::none) {
        uint16_t handle = 0;
        if (dos_error e = open_device(name.device, readable, writable, handle); e != dos_ok)
            return e;
        r.ax = handle;
        return dos_ok;
    }
    if (is_folder(name.path))
        return dos_access_denied;
    // The host user may be root, whom write permission does not stop.
    if (writable && is_read_only(name.path))
        return dos_access_denied;
    int flags = readable && writable ? O_RDWR : writable ? O_WRONLY : O_RDONLY;
    int fd = open(name.path.c_str(), flags | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return last_host_error();
    uint16_t handle = 0;
    if (dos_error e = add_open_file(fd, readable, writable, name.drive, handle); e != dos_ok)
        return e;
    r.ax = handle;
    return dos_ok;
}

dos_error service_close(dos_registers& r) {
    return close_handle(r.bx);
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

// A name with a wildcard names no file: 2.
dos_error service_remove(dos_registers& r) {
    host_name name;
    if (dos_error e = resolve_file_name(request_name(r), name); e != dos_ok)
        return e;
    if (!name.exists)
        return dos_file_not_found;
    if (is_folder(name.path) || is_read_only(name.path))
        return dos_access_denied;
    if (unlink(name.path.c_str()) != 0)
        return last_host_error();
    return dos_ok;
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
