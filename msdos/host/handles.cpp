#include "host/handles.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dos_calls.h"
#include "host/errors.h"
#include "host/host_dos.h"
#include "host/piped_input.h"
#include "host/posix_files.h"
#include "host/times.h"

namespace {

open_file table[handle_limit];
bool table_ready = false;

bool is_standard_stream(int fd) {
    return fd >= 0 && fd <= 2;
}

bool same_host_file(const open_file& a, const open_file& b) {
    return a.host_inode != 0 && a.host_inode == b.host_inode && a.host_device == b.host_device;
}

// Notes which host file a handle holds, if it is a regular one (`st` its status and `flags`
// its descriptor's); and serves it with positioned reads from where its descriptor's offset
// is now, if the handle reads it and its writes do not all go to the end.
void note_host_file(open_file& file, const struct stat& st, int flags) {
    if (file.fd < 0 || file.device || file.piped || !S_ISREG(st.st_mode))
        return;
    file.host_device = static_cast<uint64_t>(st.st_dev);
    file.host_inode = static_cast<uint64_t>(st.st_ino);
    if (!file.readable || (flags & O_APPEND) != 0)
        return;
    off_t here = lseek(file.fd, 0, SEEK_CUR);
    if (here < 0)
        return;
    file.positioned = true;
    file.settled = true;
    file.position = here;
}

void note_host_file(open_file& file) {
    if (file.fd < 0 || file.device || file.piped)
        return;
    struct stat st;
    int flags = fcntl(file.fd, F_GETFL);
    if (flags >= 0 && fstat(file.fd, &st) == 0)
        note_host_file(file, st, flags);
}

// The descriptor's offset brought to the handle's position.
dos_error settle(open_file& file) {
    if (!file.positioned || file.settled)
        return dos_ok;
    if (lseek(file.fd, static_cast<off_t>(file.position), SEEK_SET) < 0)
        return last_host_error();
    file.settled = true;
    return dos_ok;
}

// Back to serving the handle at its descriptor's offset, for a descriptor that something else
// moves too.
void stop_positioning(open_file& file) {
    settle(file);
    file.positioned = false;
    file.cache.drop();
}

// What any handle has cached of the host file that `changed` holds is out of date.
void drop_caches_of(const open_file& changed) {
    for (open_file& file : table)
        if (same_host_file(file, changed))
            file.cache.drop();
}

// Exactly `count` bytes at `at`, fewer only at the end of the file.
dos_error read_at(int fd, int64_t at, char* bytes, size_t count, size_t& done) {
    if (!pread_fully(fd, bytes, count, static_cast<off_t>(at), done) && done == 0)
        return last_host_error();
    return dos_ok;
}

// Handle `handle` of a program that starts with it on the host descriptor `fd`.
open_file standard_stream(uint16_t handle, int fd) {
    open_file file;
    int flags = fcntl(fd, F_GETFL);
    struct stat st;
    if (flags < 0 || fstat(fd, &st) != 0)
        return file; // not open when the program started: a free handle
    file.fd = fd;
    file.readable = (flags & O_ACCMODE) != O_WRONLY;
    file.writable = (flags & O_ACCMODE) != O_RDONLY;
    file.device = S_ISCHR(st.st_mode);
    file.drive = static_cast<uint8_t>(settings().current_drive);
    file.piped = handle == standard_input && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
    note_host_file(file, st, flags);
    return file;
}

// Two standard streams on one host file may be one descriptor under two numbers (`<>file
// >&0`), whose offset each moves: those are served at the offset, as it stands.
void share_standard_streams() {
    for (uint16_t a = 0; a < 3; ++a)
        for (uint16_t b = a + 1; b < 3; ++b)
            if (same_host_file(table[a], table[b])) {
                stop_positioning(table[a]);
                stop_positioning(table[b]);
            }
}

void make_ready() {
    if (table_ready)
        return;
    for (int fd = 0; fd < 3; ++fd)
        table[fd] = standard_stream(static_cast<uint16_t>(fd), fd);
    share_standard_streams();
    table_ready = true;
}

// The host's own standard streams stay open on /dev/null when a program closes them, so that
// whoever reads at the other end sees the end while the descriptor numbers stay taken: a file
// opened later must not land where the host writes its own messages.
int release(int fd) {
    if (!is_standard_stream(fd))
        return close(fd);
    int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null < 0)
        return -1;
    int replaced = dup2(null, fd);
    close(null);
    return replaced < 0 ? -1 : 0;
}

bool is_regular_file(int fd) {
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

bool is_disk_full(int error) {
    return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

// As on the host's files: a position before the start is refused, and so is one that MS-DOS's
// 32 bits cannot hold.
dos_error seek_image_file(fat::file& file, int64_t offset, int whence, uint32_t& position) {
    int64_t from = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? file.position() : file.size();
    int64_t moved = from + offset;
    if (moved < 0 || moved > int64_t{UINT32_MAX})
        return dos_general_failure;
    file.seek(static_cast<uint32_t>(moved));
    position = static_cast<uint32_t>(moved);
    return dos_ok;
}

// A write at the descriptor's offset, or with no bytes a cut of the file there.
dos_error write_at_offset(const open_file& file, const char* bytes, size_t count, size_t& done) {
    if (count == 0) {
        if (!is_regular_file(file.fd))
            return dos_ok;
        off_t here =
            file.positioned ? static_cast<off_t>(file.position) : lseek(file.fd, 0, SEEK_CUR);
        if (here < 0 || ftruncate(file.fd, here) != 0)
            return is_disk_full(errno) ? dos_ok : last_host_error();
        return dos_ok;
    }
    if (!write_fully(file.fd, bytes, count, done) && done == 0 && !is_disk_full(errno))
        return last_host_error();
    return dos_ok;
}

} // namespace

open_file* file_of_handle(uint16_t handle) {
    make_ready();
    if (handle >= handle_limit || !table[handle].in_use())
        return nullptr;
    return &table[handle];
}

dos_error add_handle(open_file file, uint16_t& handle) {
    make_ready();
    // A file just created was emptied, whoever else holds it.
    note_host_file(file);
    drop_caches_of(file);
    for (uint16_t h = 0; h < handle_limit; ++h) {
        if (!table[h].in_use()) {
            table[h] = std::move(file);
            handle = h;
            return dos_ok;
        }
    }
    if (file.image != nullptr)
        file.image->close();
    if (file.fd >= 0)
        close(file.fd);
    return dos_too_many_open_files;
}

dos_error open_device(dos_device device, bool readable, bool writable, uint16_t& handle) {
    int fd = -1;
    if (device == dos_device::null) {
        fd = open("/dev/null", O_RDWR | O_CLOEXEC | O_NOCTTY);
    } else {
        uint16_t console = readable && !writable ? standard_input : standard_output;
        open_file* standard = file_of_handle(console);
        // The new handle shares the stream's descriptor, and moves its offset.
        if (standard != nullptr)
            stop_positioning(*standard);
        // A handle that now holds a file of an image drive is no console: the host's stream is.
        fd = fcntl(standard != nullptr && standard->fd >= 0 ? standard->fd : console,
                   F_DUPFD_CLOEXEC, 3);
    }
    if (fd < 0)
        return last_host_error();
    open_file file;
    file.fd = fd;
    file.readable = readable;
    file.writable = writable;
    file.device = true;
    file.drive = static_cast<uint8_t>(settings().current_drive);
    return add_handle(std::move(file), handle);
}

dos_error close_handle(uint16_t handle) {
    open_file* file = file_of_handle(handle);
    if (file == nullptr)
        return dos_invalid_handle;
    dos_error settled = settle(*file);
    drop_caches_of(*file);
    open_file closing = std::move(*file);
    *file = open_file{};
    if (closing.image != nullptr)
        return closing.image->close();
    if (settled != dos_ok) {
        release(closing.fd);
        return settled;
    }
    if (closing.copy >= 0)
        close(closing.copy);
    if (release(closing.fd) != 0 && errno != EINTR)
        return last_host_error();
    return dos_ok;
}

dos_error read_handle(uint16_t handle, char* bytes, size_t count, size_t& done) {
    done = 0;
    open_file* file = file_of_handle(handle);
    if (file == nullptr)
        return dos_invalid_handle;
    if (!file->readable)
        return dos_access_denied;
    if (file->image != nullptr)
        return file->image->read(reinterpret_cast<uint8_t*>(bytes), count, done);
    if (file->piped)
        return read_piped(*file, bytes, count, done);
    if (file->positioned) {
        int fd = file->fd;
        dos_error e = file->cache.read(file->position, bytes, count, done,
                                       [fd](int64_t at, char* into, size_t n, size_t& got) {
                                           return read_at(fd, at, into, n, got);
                                       });
        file->position += static_cast<int64_t>(done);
        file->settled = file->settled && done == 0;
        return e;
    }
    if (file->device) {
        // The console gives a line, or what a device has, per request.
        ssize_t n = read_some(file->fd, bytes, count);
        if (n < 0)
            return last_host_error();
        done = static_cast<size_t>(n);
        return dos_ok;
    }
    if (!read_fully(file->fd, bytes, count, done) && done == 0)
        return last_host_error();
    return dos_ok;
}

dos_error write_handle(uint16_t handle, const char* bytes, size_t count, size_t& done) {
    done = 0;
    open_file* file = file_of_handle(handle);
    if (file == nullptr)
        return dos_invalid_handle;
    if (!file->writable)
        return dos_access_denied;
    if (file->image != nullptr)
        return file->image->write(reinterpret_cast<const uint8_t*>(bytes), count, done);
    if (dos_error e = settle(*file); e != dos_ok)
        return e;
    dos_error e = write_at_offset(*file, bytes, count, done);
    // Even a write that failed halfway may have changed the file.
    drop_caches_of(*file);
    if (file->positioned)
        file->position += static_cast<int64_t>(done);
    return e;
}

dos_error seek_handle(uint16_t handle, int64_t offset, int whence, uint32_t& position) {
    open_file* file = file_of_handle(handle);
    if (file == nullptr)
        return dos_invalid_handle;
    if (file->image != nullptr)
        return seek_image_file(*file->image, offset, whence, position);
    if (file->piped)
        return seek_piped(*file, offset, whence, position);
    // A position from the start is only noted; the others start from the descriptor's offset,
    // and leave it right.
    if (file->positioned && whence == SEEK_SET) {
        if (offset < 0)
            return dos_general_failure;
        file->settled = file->settled && file->position == offset;
        file->position = offset;
        position = static_cast<uint32_t>(offset);
        return dos_ok;
    }
    if (dos_error e = settle(*file); e != dos_ok)
        return e;
    off_t moved = lseek(file->fd, static_cast<off_t>(offset), whence);
    if (moved >= 0 && file->positioned)
        file->position = moved;
    if (moved < 0 && errno == ESPIPE) {
        position = 0; // a device has no position, and MS-DOS's devices accept any
        return dos_ok;
    }
    // A position before the start of the file is refused, as the MS-DOS of Windows NT refuses
    // it, rather than kept as a position at which every transfer fails.
    if (moved < 0)
        return errno == EINVAL ? dos_general_failure : last_host_error();
    position = static_cast<uint32_t>(moved);
    return dos_ok;
}

dos_error get_handle_stamp(uint16_t handle, dos_file_time& stamp) {
    open_file* file = file_of_handle(handle);
    if (file == nullptr)
        return dos_invalid_handle;
    if (file->image != nullptr) {
        stamp = file->image->stamp();
        return dos_ok;
    }
    struct stat st;
    if (fstat(file->fd, &st) != 0)
        return last_host_error();
    stamp = stamp_from_host_time(st.st_mtime);
    return dos_ok;
}

dos_error set_handle_stamp(uint16_t handle, dos_file_time stamp) {
    open_file* file = file_of_handle(handle);
    if (file == nullptr)
        return dos_invalid_handle;
    if (file->image != nullptr)
        return file->image->set_stamp(stamp);
    struct timespec times[2] = {{0, UTIME_OMIT}, {host_time_from_stamp(stamp), 0}};
    if (futimens(file->fd, times) != 0)
        return last_host_error();
    return dos_ok;
}

void close_all_handles() {
    for (uint16_t h = 0; h < handle_limit; ++h) {
        open_file& file = table[h];
        settle(file);
        if (file.image != nullptr)
            file.image->close();
        if (file.copy >= 0)
            close(file.copy);
        if (file.fd >= 0 && !is_standard_stream(file.fd))
            close(file.fd);
        file = open_file{};
    }
    table_ready = false;
}

void reset_handles() {
    close_all_handles();
    make_ready();
}

void reset_handles(const int (&standard)[3]) {
    close_all_handles();
    for (uint16_t h = 0; h < 3; ++h)
        table[h] = standard[h] < 0 ? open_file{} : standard_stream(h, standard[h]);
    share_standard_streams();
    table_ready = true;
}

void settle_all_handles() {
    for (open_file& file : table)
        settle(file);
}

void host_writes_to(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return;
    open_file written;
    written.host_device = static_cast<uint64_t>(st.st_dev);
    written.host_inode = static_cast<uint64_t>(st.st_ino);
    for (open_file& file : table)
        if (file.fd == fd)
            stop_positioning(file);
    drop_caches_of(written);
}
