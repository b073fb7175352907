/*
 * Does the transfers, seeks, stamps and closing of an open file on one host descriptor, for the
 * kinds of file derived from it. Seeking and closing first call bring_offset_to_position, which a
 * derived class overrides when it keeps a position of its own. Writing does not, so such a class
 * must settle the offset before it calls write_at_offset.
 */
#include "host/open_files/descriptor_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/ending_signals.h"
#include "host/errors.h"
#include "host/posix_files.h"
#include "host/times.h"

namespace {

bool is_standard_stream(int fd) {
    return fd >= 0 && fd <= 2;
}

bool release(int fd) {
    if (!is_standard_stream(fd))
        return close_descriptor(fd);
    int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null < 0)
        return false;
    // With fd still open, null has another number, so closing it next leaves the replacement in
    // place.
    bool replaced = replace_descriptor(null, fd);
    ::close(null);
    return replaced;
}

bool is_regular_file(int fd) {
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

descriptor_file::~descriptor_file() {
    if (fd_ >= 0 && !is_standard_stream(fd_))
        ::close(fd_);
}

dos_error descriptor_file::write(const char* bytes, size_t count, size_t& done) {
    return write_at_offset(bytes, count, done);
}

dos_error descriptor_file::seek(int64_t offset, int whence, uint32_t& position) {
    int64_t moved = 0;
    if (dos_error e = move_offset(offset, whence, moved); e != dos_ok)
        return e;
    // A descriptor without an offset comes back as -1 and is reported as position 0.
    position = moved < 0 ? 0 : static_cast<uint32_t>(moved);
    return dos_ok;
}

dos_error descriptor_file::get_stamp(dos_file_time& stamp) {
    struct stat st;
    if (fstat(fd_, &st) != 0)
        return last_host_error();
    stamp = stamp_from_host_time(st.st_mtime);
    return dos_ok;
}

dos_error descriptor_file::set_stamp(dos_file_time stamp) {
    // The access time stays as it is; only the modification time is set, in whole seconds.
    struct timespec times[2] = {{0, UTIME_OMIT}, {host_time_from_stamp(stamp), 0}};
    if (futimens(fd_, times) != 0)
        return last_host_error();
    return dos_ok;
}

dos_error descriptor_file::close() {
    dos_error settled = bring_offset_to_position();
    int fd = fd_;
    // Cleared before the release, whatever its result, so the destructor cannot close a number
    // that may by then belong to another file.
    fd_ = -1;
    if (settled != dos_ok) {
        release(fd);
        return settled;
    }
    if (!release(fd))
        return last_host_error();
    return dos_ok;
}

void descriptor_file::close_at_end() {
    bring_offset_to_position();
    // Unlike close, this leaves a standard stream as it is, without putting /dev/null in its
    // place.
    if (!is_standard_stream(fd_))
        ::close(fd_);
    fd_ = -1;
}

dos_error descriptor_file::share_descriptor(int& fd) {
    // The duplicate shares one offset with fd_, so a position noted apart from it would go stale.
    offset_moved_elsewhere(fd_);
    // The lower bound of 3 keeps the duplicate off the standard stream numbers even when one is
    // free.
    fd = fcntl(fd_, F_DUPFD_CLOEXEC, 3);
    return fd < 0 ? last_host_error() : dos_ok;
}

dos_error descriptor_file::move_offset(int64_t offset, int whence, int64_t& moved) {
    if (dos_error e = bring_offset_to_position(); e != dos_ok)
        return e;
    off_t to = lseek(fd_, static_cast<off_t>(offset), whence);
    if (to < 0 && errno == ESPIPE) {
        moved = -1;
        return dos_ok;
    }
    // A position before the start of the file is refused, as the MS-DOS of Windows NT refuses
    // it, rather than kept as a position at which every transfer fails.
    if (to < 0)
        return errno == EINVAL ? dos_general_failure : last_host_error();
    moved = to;
    return dos_ok;
}

dos_error descriptor_file::read_descriptor(char* bytes, size_t count, size_t& done, int64_t at,
                                           bool one_read) {
    done = 0;
    if (one_read) {
        ssize_t n = read_unless_ending(fd_, bytes, count);
        if (n < 0)
            return last_host_error();
        done = static_cast<size_t>(n);
        return dos_ok;
    }
    bool read = at < 0 ? read_fully(fd_, bytes, count, done)
                       : pread_fully(fd_, bytes, count, static_cast<off_t>(at), done);
    // A failure after some bytes counts as a short read: if 100 of 512 arrive before the error,
    // done is 100 and the result is dos_ok.
    if (!read && done == 0)
        return last_host_error();
    return dos_ok;
}

dos_error descriptor_file::write_at_offset(const char* bytes, size_t count, size_t& done,
                                           int64_t end) {
    done = 0;
    if (count == 0) {
        if (!is_regular_file(fd_))
            return dos_ok;
        // The cut can also lengthen: with end at 1000, a file of 400 bytes grows to 1000.
        off_t here = end >= 0 ? static_cast<off_t>(end) : lseek(fd_, 0, SEEK_CUR);
        if (here < 0 || ftruncate(fd_, here) != 0)
            return is_disk_full(errno) ? dos_ok : last_host_error();
        return dos_ok;
    }
    // A full disk is no error here; the caller sees it as done being less than count.
    if (!write_fully(fd_, bytes, count, done) && done == 0 && !is_disk_full(errno))
        return last_host_error();
    return dos_ok;
}
