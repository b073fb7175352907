#include "host/open_files/piped_input.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "host/ending_signals.h"
#include "host/errors.h"
#include "host/posix_files.h"

namespace {

int unnamed_temp_file_in(const std::string& folder) {
    int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR))
        return fd;
    std::string name = folder + "/msdos-pipe-XXXXXX";
    fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0)
        unlink(name.c_str());
    return fd;
}

} // namespace

piped_input::~piped_input() {
    drop_copy();
}

// Until the first positioning the pipe is a stream: what it gives goes to the program, and
// is kept while it is little enough to position back into.
dos_error piped_input::read_unpositioned(char* bytes, size_t count, size_t& done) {
    done = 0;
    while (done < count) {
        ssize_t n = read_unless_ending(fd_, bytes + done, count - done);
        if (n < 0 && done == 0)
            return last_host_error();
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    if (!streaming_ && done <= piped_input_kept - kept_.size()) {
        kept_.append(bytes, done);
    } else {
        streaming_ = true;
        std::string().swap(kept_);
    }
    return dos_ok;
}

// The copy, made at the first positioning in TMPDIR, or in /tmp when TMPDIR is not set or the
// copy cannot be made there; what was read before goes into it.
dos_error piped_input::make_copy() {
    if (copy_ >= 0)
        return dos_ok;
    const char* folder = std::getenv("TMPDIR");
    copy_ = folder != nullptr && *folder != '\0' ? unnamed_temp_file_in(folder) : -1;
    if (copy_ < 0) {
        copy_ = unnamed_temp_file_in("/tmp");
        copy_in_tmp_ = true;
    }
    if (copy_ < 0)
        return last_host_error();
    if (dos_error e = keep(kept_.data(), kept_.size()); e != dos_ok) {
        drop_copy();
        return e;
    }
    std::string().swap(kept_);
    return dos_ok;
}

// Adds bytes to the end of the copy, where the copy's position must be. When TMPDIR fills up,
// the copy moves to /tmp and goes on there. Bytes that the copy lacks would put every later
// position out of step, so a copy that cannot take them fails the call.
dos_error piped_input::keep(const char* bytes, size_t count) {
    size_t done = 0;
    if (write_fully(copy_, bytes, count, done))
        return dos_ok;
    if (copy_in_tmp_ || !is_disk_full(errno) || move_copy_to_tmp() != dos_ok)
        return dos_general_failure;
    return write_fully(copy_, bytes + done, count - done) ? dos_ok : dos_general_failure;
}

dos_error piped_input::move_copy_to_tmp() {
    int moved = unnamed_temp_file_in("/tmp");
    if (moved < 0)
        return last_host_error();
    char chunk[65536];
    off_t at = 0;
    for (size_t got = 0;; at += static_cast<off_t>(got)) {
        if (!pread_fully(copy_, chunk, sizeof chunk, at, got) || !write_fully(moved, chunk, got)) {
            ::close(moved);
            return dos_general_failure;
        }
        if (got == 0)
            break;
    }
    off_t position = lseek(copy_, 0, SEEK_CUR);
    if (position < 0 || lseek(moved, position, SEEK_SET) < 0) {
        ::close(moved);
        return dos_general_failure;
    }
    ::close(copy_);
    copy_ = moved;
    copy_in_tmp_ = true;
    return dos_ok;
}

void piped_input::drop_copy() {
    if (copy_ >= 0)
        ::close(copy_);
    copy_ = -1;
}

// Up to `count` more bytes from the pipe, added to the end of the copy, where the copy's
// position must be; fewer only at the pipe's end.
dos_error piped_input::pull(char* bytes, size_t count, size_t& done) {
    done = 0;
    ssize_t n = read_unless_ending(fd_, bytes, count);
    if (n < 0)
        return last_host_error();
    done = static_cast<size_t>(n);
    return keep(bytes, done);
}

// What the copy holds, and the program's position in it.
dos_error piped_input::copy_extent(int64_t& length, int64_t& position) const {
    off_t here = lseek(copy_, 0, SEEK_CUR);
    off_t end = here < 0 ? -1 : lseek(copy_, 0, SEEK_END);
    if (end < 0 || lseek(copy_, here, SEEK_SET) < 0)
        return last_host_error();
    length = end;
    position = here;
    return dos_ok;
}

// Reads the pipe into the copy until the copy holds `wanted` bytes or the pipe ends.
dos_error piped_input::pull_until(int64_t wanted) {
    int64_t length = 0, position = 0;
    if (dos_error e = copy_extent(length, position); e != dos_ok)
        return e;
    if (lseek(copy_, 0, SEEK_END) < 0)
        return last_host_error();
    char chunk[65536];
    while (length < wanted) {
        size_t got = 0;
        size_t ask = static_cast<size_t>(std::min<int64_t>(wanted - length, sizeof chunk));
        if (dos_error e = pull(chunk, ask, got); e != dos_ok)
            return e;
        if (got == 0)
            break;
        length += static_cast<int64_t>(got);
    }
    return lseek(copy_, position, SEEK_SET) < 0 ? last_host_error() : dos_ok;
}

dos_error piped_input::read(char* bytes, size_t count, size_t& done) {
    done = 0;
    if (copy_ < 0)
        return read_unpositioned(bytes, count, done);
    while (done < count) {
        int64_t length = 0, position = 0;
        if (dos_error e = copy_extent(length, position); e != dos_ok)
            return done > 0 ? dos_ok : e;
        size_t got = 0;
        if (position < length) {
            ssize_t n = read_some(copy_, bytes + done, count - done);
            if (n < 0)
                return done > 0 ? dos_ok : last_host_error();
            got = static_cast<size_t>(n);
        } else if (position == length && position < piped_input_limit) {
            size_t room = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(count - done),
                                                                piped_input_limit - position));
            if (dos_error e = pull(bytes + done, room, got); e != dos_ok)
                return done > 0 ? dos_ok : e;
        }
        if (got == 0)
            break; // the pipe's end, the limit, or a position beyond what the pipe held
        done += got;
    }
    return dos_ok;
}

dos_error piped_input::seek(int64_t offset, int whence, uint32_t& position) {
    if (streaming_)
        return dos_general_failure;
    if (dos_error e = make_copy(); e != dos_ok)
        return e;
    int64_t length = 0, here = 0;
    if (whence == SEEK_END) {
        if (dos_error e = pull_until(piped_input_limit); e != dos_ok)
            return e;
    }
    if (dos_error e = copy_extent(length, here); e != dos_ok)
        return e;
    int64_t target = whence == SEEK_SET   ? offset
                     : whence == SEEK_CUR ? here + offset
                                          : length + offset;
    // Before the start of the file is refused, as for a file.
    if (target < 0)
        return dos_general_failure;
    if (target > length) {
        if (dos_error e = pull_until(std::min(target, piped_input_limit)); e != dos_ok)
            return e;
    }
    if (lseek(copy_, target, SEEK_SET) < 0)
        return last_host_error();
    position = static_cast<uint32_t>(target);
    return dos_ok;
}

dos_error piped_input::close() {
    drop_copy();
    return descriptor_file::close();
}

void piped_input::close_at_end() {
    drop_copy();
    descriptor_file::close_at_end();
}
