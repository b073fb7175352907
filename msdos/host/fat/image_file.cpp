/*
 * Opens a disk image under a lock and moves whole sectors between it and memory. The sector count
 * is fixed at open, and read() and write() fail for a range outside it. The lock goes with the
 * descriptor, so it lasts until the destructor closes it.
 */
#include "fat/image_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/posix_files.h"

namespace fat {

std::unique_ptr<image_file> image_file::open(const std::string& path, std::string& reason) {
    bool read_only = false;
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    // Only a refusal of write access leads to a read-only try; a missing file, say, fails below
    // with its own errno.
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        read_only = true;
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    }
    if (fd < 0) {
        reason = std::string("cannot open the image: ") + std::strerror(errno);
        return nullptr;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        reason = "the image is not a regular file";
        ::close(fd);
        return nullptr;
    }
    // A reader shares the image with other readers; a writer has it alone.
    if (flock(fd, (read_only ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
        reason = errno == EWOULDBLOCK
                     ? "the image is in use by another program"
                     : std::string("cannot lock the image: ") + std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    // Rounds down, so a partial sector at the end is out of reach; the cap below keeps the cast
    // from wrapping.
    uint64_t sectors = static_cast<uint64_t>(st.st_size) / sector_bytes;
    return std::unique_ptr<image_file>(new image_file(
        fd, !read_only, static_cast<uint32_t>(std::min<uint64_t>(sectors, UINT32_MAX))));
}

image_file::~image_file() {
    ::close(fd_);
}

bool image_file::read(uint32_t first, uint32_t count, uint8_t* bytes) {
    // A host read that succeeds but stops short, as when the file has shrunk since, counts as a
    // failure.
    size_t wanted = size_t{count} * sector_bytes;
    size_t done = 0;
    return inside(first, count) &&
           pread_fully(fd_, bytes, wanted, static_cast<off_t>(uint64_t{first} * sector_bytes),
                       done) &&
           done == wanted;
}

bool image_file::write(uint32_t first, uint32_t count, const uint8_t* bytes) {
    return writable_ && inside(first, count) &&
           pwrite_fully(fd_, bytes, size_t{count} * sector_bytes,
                        static_cast<off_t>(uint64_t{first} * sector_bytes));
}

bool image_file::sync() {
    // A read-only image has nothing to flush, so it succeeds without asking the host.
    return !writable_ || fdatasync(fd_) == 0;
}

} // namespace fat
