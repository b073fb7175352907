#include "disks/raw_image_disk.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/posix_files.h"

namespace disks {

std::unique_ptr<raw_image_disk> raw_image_disk::open(const std::string& path, bool write_protected,
                                                     std::string& reason) {
    bool read_only = write_protected;
    int fd = read_only ? -1 : ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0 && (read_only || errno == EACCES || errno == EROFS || errno == EPERM)) {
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
    // Only root opens such a file for writing; the descriptor stays, never written through.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        read_only = true;
    // A reader shares the image with other readers; a writer has it alone.
    if (!lock_whole_file(fd, read_only)) {
        reason = errno == EWOULDBLOCK || errno == EAGAIN || errno == EACCES
                     ? "the image is in use by another program"
                     : std::string("cannot lock the image: ") + std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    uint64_t sectors = static_cast<uint64_t>(st.st_size) / sector_bytes;
    auto image = std::unique_ptr<raw_image_disk>(new raw_image_disk(
        fd, !read_only, static_cast<uint32_t>(std::min<uint64_t>(sectors, UINT32_MAX))));
    image->seen_ = st;
    return image;
}

namespace {

bool same_time(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

} // namespace

bool raw_image_disk::changed_by_another() {
    struct stat st;
    if (fstat(fd_, &st) != 0)
        return true;
    bool changed = st.st_size != seen_.st_size || !same_time(st.st_mtim, seen_.st_mtim) ||
                   !same_time(st.st_ctim, seen_.st_ctim);
    seen_ = st;
    return changed;
}

raw_image_disk::~raw_image_disk() {
    ::close(fd_);
}

bool raw_image_disk::read(uint32_t first, uint32_t count, uint8_t* bytes) {
    size_t wanted = size_t{count} * sector_bytes;
    size_t done = 0;
    return inside(first, count) &&
           pread_fully(fd_, bytes, wanted, static_cast<off_t>(uint64_t{first} * sector_bytes),
                       done) &&
           done == wanted;
}

// The file's times after the write are this program's own.
bool raw_image_disk::write(uint32_t first, uint32_t count, const uint8_t* bytes) {
    bool written = writable_ && inside(first, count) &&
                   pwrite_fully(fd_, bytes, size_t{count} * sector_bytes,
                                static_cast<off_t>(uint64_t{first} * sector_bytes));
    if (written)
        fstat(fd_, &seen_);
    return written;
}

bool raw_image_disk::sync() {
    return !writable_ || fdatasync(fd_) == 0;
}

} // namespace disks
