#include "fat/image_file.h"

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

bool image_file::read_at(uint64_t offset, void* bytes, size_t count) const {
    size_t done = 0;
    return inside(offset, count) &&
           pread_fully(fd_, bytes, count, static_cast<off_t>(offset), done) && done == count;
}

bool image_file::write_at(uint64_t offset, const void* bytes, size_t count) {
    return !read_only_ && inside(offset, count) &&
           pwrite_fully(fd_, bytes, count, static_cast<off_t>(offset));
}

} // namespace fat
