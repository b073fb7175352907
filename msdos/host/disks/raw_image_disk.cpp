#include "disks/raw_image_disk.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "host/posix_files.h"

namespace disks {

// The open file and its locks, with every disk of this run on it.
struct raw_image_disk::open_image {
    int fd = -1;
    bool writable = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::vector<raw_image_disk*> disks;
    ~open_image() {
        if (fd >= 0)
            ::close(fd);
    }
};

namespace {

bool same_time(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool same_times(const struct stat& a, const struct stat& b) {
    return a.st_size == b.st_size && same_time(a.st_mtim, b.st_mtim) &&
           same_time(a.st_ctim, b.st_ctim);
}

std::string lock_failure() {
    return errno == EWOULDBLOCK || errno == EAGAIN || errno == EACCES
               ? "the image is in use by another program"
               : std::string("cannot lock the image: ") + std::strerror(errno);
}

} // namespace

// The writer's locks go to `writer`, the file opened anew for writing, which takes the place
// of the one opened to read; where another program reads the image too, it is refused, and
// the reader's locks are taken again.
bool raw_image_disk::hold_for_writing(open_image& image, int writer) {
    unlock_whole_file(image.fd);
    if (!lock_whole_file(writer, false)) {
        int why = errno;
        lock_whole_file(image.fd, true);
        errno = why;
        return false;
    }
    ::close(image.fd);
    image.fd = writer;
    image.writable = true;
    return true;
}

raw_image_disk::raw_image_disk(std::shared_ptr<open_image> file, bool writable,
                               uint32_t sector_count)
    : file_(std::move(file)), writable_(writable), sector_count_(sector_count) {
    file_->disks.push_back(this);
}

std::unique_ptr<raw_image_disk> raw_image_disk::open(const std::string& path, bool write_protected,
                                                     std::string& reason, bool beside_another) {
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
    uint64_t sectors = static_cast<uint64_t>(st.st_size) / sector_bytes;
    auto sector_count = static_cast<uint32_t>(std::min<uint64_t>(sectors, UINT32_MAX));
    // The files open in this run, as this run's disks hold them.
    static std::vector<std::weak_ptr<open_image>> images;
    images.erase(std::remove_if(images.begin(), images.end(),
                                [](const auto& image) { return image.expired(); }),
                 images.end());
    for (const auto& held : images) {
        std::shared_ptr<open_image> image = held.lock();
        if (!beside_another || image->device != st.st_dev || image->inode != st.st_ino)
            continue;
        // Its locks are this run's already: a second lock of the file would be refused. A
        // file opened only to read until now is held as a writer holds it from here on.
        if (!image->writable && !read_only) {
            if (!hold_for_writing(*image, fd)) {
                reason = lock_failure();
                ::close(fd);
                return nullptr;
            }
        } else {
            ::close(fd);
        }
        auto disk = std::unique_ptr<raw_image_disk>(
            new raw_image_disk(image, image->writable && !read_only, sector_count));
        disk->seen_ = st;
        return disk;
    }
    // A reader shares the image with other readers; a writer has it alone.
    if (!lock_whole_file(fd, read_only)) {
        reason = lock_failure();
        ::close(fd);
        return nullptr;
    }
    auto image = std::make_shared<open_image>();
    image->fd = fd;
    image->writable = !read_only;
    image->device = st.st_dev;
    image->inode = st.st_ino;
    images.push_back(image);
    auto disk =
        std::unique_ptr<raw_image_disk>(new raw_image_disk(image, !read_only, sector_count));
    disk->seen_ = st;
    return disk;
}

bool raw_image_disk::changed_by_another() {
    struct stat st;
    if (fstat(file_->fd, &st) != 0)
        return true;
    bool changed = !same_times(st, seen_);
    seen_ = st;
    return changed;
}

raw_image_disk::~raw_image_disk() {
    auto& disks = file_->disks;
    disks.erase(std::find(disks.begin(), disks.end(), this));
}

int raw_image_disk::descriptor() const {
    return file_->fd;
}

bool raw_image_disk::shared() const {
    return file_->disks.size() > 1;
}

bool raw_image_disk::read(uint32_t first, uint32_t count, uint8_t* bytes) {
    size_t wanted = size_t{count} * sector_bytes;
    size_t done = 0;
    return inside(first, count) &&
           pread_fully(file_->fd, bytes, wanted, static_cast<off_t>(uint64_t{first} * sector_bytes),
                       done) &&
           done == wanted;
}

// The file's times after the write are this program's own, and so they are for every other
// disk of this run on the file that had seen the times before it.
bool raw_image_disk::write(uint32_t first, uint32_t count, const uint8_t* bytes) {
    struct stat before {};
    bool others = shared() && fstat(file_->fd, &before) == 0;
    bool written = writable_ && inside(first, count) &&
                   pwrite_fully(file_->fd, bytes, size_t{count} * sector_bytes,
                                static_cast<off_t>(uint64_t{first} * sector_bytes));
    if (written) {
        fstat(file_->fd, &seen_);
        for (raw_image_disk* other : file_->disks)
            if (others && other != this && same_times(other->seen_, before))
                other->seen_ = seen_;
    }
    return written;
}

bool raw_image_disk::sync() {
    return !writable_ || fdatasync(file_->fd) == 0;
}

} // namespace disks
