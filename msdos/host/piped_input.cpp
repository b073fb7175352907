#include "host/piped_input.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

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

// The copy, made on first use in TMPDIR, or in /tmp when TMPDIR is not set or cannot hold it.
dos_error make_copy(open_file& file) {
    if (file.copy >= 0)
        return dos_ok;
    const char* folder = std::getenv("TMPDIR");
    file.copy = folder != nullptr && *folder != '\0' ? unnamed_temp_file_in(folder) : -1;
    if (file.copy < 0)
        file.copy = unnamed_temp_file_in("/tmp");
    return file.copy < 0 ? last_host_error() : dos_ok;
}

// Up to `count` more bytes from the pipe, added to the end of the copy, where the copy's
// position must be; fewer only at the pipe's end.
dos_error pull(open_file& file, char* bytes, size_t count, size_t& done) {
    done = 0;
    ssize_t n = read_some(file.fd, bytes, count);
    if (n < 0)
        return last_host_error();
    done = static_cast<size_t>(n);
    // Bytes that the copy lacks would put every later position out of step.
    return write_fully(file.copy, bytes, done) ? dos_ok : dos_general_failure;
}

// What the copy holds, and the program's position in it.
dos_error copy_extent(const open_file& file, int64_t& length, int64_t& position) {
    off_t here = lseek(file.copy, 0, SEEK_CUR);
    off_t end = here < 0 ? -1 : lseek(file.copy, 0, SEEK_END);
    if (end < 0 || lseek(file.copy, here, SEEK_SET) < 0)
        return last_host_error();
    length = end;
    position = here;
    return dos_ok;
}

// Reads the pipe into the copy until the copy holds `wanted` bytes or the pipe ends.
dos_error pull_until(open_file& file, int64_t wanted) {
    int64_t length = 0, position = 0;
    if (dos_error e = copy_extent(file, length, position); e != dos_ok)
        return e;
    if (lseek(file.copy, 0, SEEK_END) < 0)
        return last_host_error();
    char chunk[65536];
    while (length < wanted) {
        size_t got = 0;
        size_t ask = static_cast<size_t>(std::min<int64_t>(wanted - length, sizeof chunk));
        if (dos_error e = pull(file, chunk, ask, got); e != dos_ok)
            return e;
        if (got == 0)
            break;
        length += static_cast<int64_t>(got);
    }
    return lseek(file.copy, position, SEEK_SET) < 0 ? last_host_error() : dos_ok;
}

} // namespace

dos_error read_piped(open_file& file, char* bytes, size_t count, size_t& done) {
    done = 0;
    if (dos_error e = make_copy(file); e != dos_ok)
        return e;
    while (done < count) {
        int64_t length = 0, position = 0;
        if (dos_error e = copy_extent(file, length, position); e != dos_ok)
            return done > 0 ? dos_ok : e;
        size_t got = 0;
        if (position < length) {
            ssize_t n = read_some(file.copy, bytes + done, count - done);
            if (n < 0)
                return done > 0 ? dos_ok : last_host_error();
            got = static_cast<size_t>(n);
        } else if (position == length && position < piped_input_limit) {
            size_t room = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(count - done),
                                                                piped_input_limit - position));
            if (dos_error e = pull(file, bytes + done, room, got); e != dos_ok)
                return done > 0 ? dos_ok : e;
        }
        if (got == 0)
            break; // the pipe's end, the limit, or a position beyond what the pipe held
        done += got;
    }
    return dos_ok;
}

dos_error seek_piped(open_file& file, int64_t offset, int whence, uint32_t& position) {
    if (dos_error e = make_copy(file); e != dos_ok)
        return e;
    int64_t length = 0, here = 0;
    if (whence == SEEK_END) {
        if (dos_error e = pull_until(file, piped_input_limit); e != dos_ok)
            return e;
    }
    if (dos_error e = copy_extent(file, length, here); e != dos_ok)
        return e;
    int64_t target = whence == SEEK_SET   ? offset
                     : whence == SEEK_CUR ? here + offset
                                          : length + offset;
    // Before the start of the file is refused, as for a file.
    if (target < 0)
        return dos_general_failure;
    if (target > length) {
        if (dos_error e = pull_until(file, std::min(target, piped_input_limit)); e != dos_ok)
            return e;
    }
    if (lseek(file.copy, target, SEEK_SET) < 0)
        return last_host_error();
    position = static_cast<uint32_t>(target);
    return dos_ok;
}
