#include "host/piped_input.h"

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

// In TMPDIR, or in /tmp when TMPDIR is not set or cannot hold it.
int unnamed_temp_file() {
    const char* folder = std::getenv("TMPDIR");
    int fd = folder != nullptr && *folder != '\0' ? unnamed_temp_file_in(folder) : -1;
    return fd >= 0 ? fd : unnamed_temp_file_in("/tmp");
}

// The copy is made at the first byte it must keep.
dos_error make_copy(open_file& file) {
    if (file.copy < 0) {
        file.copy = unnamed_temp_file();
        if (file.copy < 0)
            return last_host_error();
    }
    return dos_ok;
}

} // namespace

dos_error keep_piped_bytes(open_file& file, const char* bytes, size_t count) {
    if (dos_error e = make_copy(file); e != dos_ok)
        return e;
    // Bytes that the copy lacks would put every later position out of step.
    return write_all(file.copy, bytes, count) ? dos_ok : dos_general_failure;
}

dos_error settle_piped_input(open_file& file) {
    if (dos_error e = make_copy(file); e != dos_ok)
        return e;
    off_t consumed = lseek(file.copy, 0, SEEK_CUR);
    if (consumed < 0)
        return last_host_error();
    char chunk[65536];
    for (;;) {
        ssize_t n = read(file.fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return last_host_error();
        if (n == 0)
            break;
        if (!write_all(file.copy, chunk, static_cast<size_t>(n)))
            return dos_general_failure;
    }
    if (lseek(file.copy, consumed, SEEK_SET) < 0)
        return last_host_error();
    // The pipe, read to its end, stays open as the host's standard input; any other
    // descriptor (a test's, through reset_handles) is the table's to close.
    if (file.fd > 2)
        close(file.fd);
    file.fd = file.copy;
    file.copy = -1;
    file.piped = false;
    return dos_ok;
}
