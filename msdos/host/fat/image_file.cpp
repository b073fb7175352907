#include "fat/image_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fat {

std::unique_ptr<image_file> image_file::open(const std::string& path, std::string& reason) {
    bool read_only = false;
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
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
    return std::unique_ptr<image_file>(
        new image_file(fd, read_only, static_cast<uint64_t>(st.st_size)));
}

image_file::~image_file() {
    ::close(fd_);
}

namespace {

// All `count` bytes at `offset` through pread or pwrite, going on after a partial or an
// interrupted transfer; false when the file gives or takes no more.
template <typename Bytes, typename Transfer>
bool transfer_all(uint64_t offset, Bytes* at, size_t count, Transfer transfer) {
    while (count > 0) {
        ssize_t n = transfer(at, count, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        at += n;
        offset += static_cast<uint64_t>(n);
        count -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace

bool image_file::read_at(uint64_t offset, void* bytes, size_t count) const {
    if (!inside(offset, count))
        return false;
    return transfer_all(
        offset, static_cast<char*>(bytes), count,
        [this](char* at, size_t n, off_t where) { return pread(fd_, at, n, where); });
}

bool image_file::write_at(uint64_t offset, const void* bytes, size_t count) {
    if (read_only_ || !inside(offset, count))
        return false;
    return transfer_all(
        offset, static_cast<const char*>(bytes), count,
        [this](const char* at, size_t n, off_t where) { return pwrite(fd_, at, n, where); });
}

} // namespace fat
