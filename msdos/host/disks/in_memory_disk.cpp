#include "disks/in_memory_disk.h"

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "disks/file_place.h"
#include "disks/file_replacement.h"
#include "disks/replacement_check.h"

namespace disks {

std::unique_ptr<in_memory_disk> in_memory_disk::open(std::unique_ptr<raw_image_disk>& file,
                                                     std::unique_ptr<container_codec> codec,
                                                     const container_image& image,
                                                     std::string& reason) {
    std::unique_ptr<in_memory_disk> disk(new in_memory_disk());
    disk->codec_ = std::move(codec);
    disk->image_ = image;
    int fd = file->descriptor();
    // The new container goes beside the old one, in the folder where the file is, whatever
    // link it was named through.
    if (fstat(fd, &disk->original_status_) != 0 ||
        !place_of(fd, disk->original_status_, disk->folder_, disk->name_)) {
        reason = "the image is no longer the file of its name in its folder";
        return nullptr;
    }
    disk->writable_ = file->writable() && image.writable;
    if (disk->writable_ && !replaceable(disk->folder_, disk->name_, fd, disk->original_status_,
                                        disk->why_write_protected_))
        disk->writable_ = false;
    disk->held_bytes_.resize(disk->sector_count());
    disk->original_ = std::move(file);
    return disk;
}

in_memory_disk::~in_memory_disk() {
    if (folder_ >= 0)
        ::close(folder_);
}

bool in_memory_disk::read(uint32_t first, uint32_t count, uint8_t* bytes) {
    if (!inside(first, count))
        return false;
    for (uint32_t n = first; n < first + count; ++n) {
        if (image_.readable[n] == 0)
            return false;
    }
    std::memcpy(bytes, image_.bytes.data() + size_t{first} * sector_size(),
                size_t{count} * sector_size());
    return true;
}

// A sector that did not read is not written either: the container has no data of it to replace, or
// holds it as read with an error, which a disk's controller would not write over unasked.
bool in_memory_disk::write(uint32_t first, uint32_t count, const uint8_t* bytes) {
    if (!writable_ || !inside(first, count))
        return false;
    for (uint32_t n = first; n < first + count; ++n) {
        if (image_.readable[n] == 0)
            return false;
    }
    size_t size = sector_size();
    for (uint32_t n = first; n < first + count; ++n) {
        uint8_t* at = image_.bytes.data() + n * size;
        if (held_bytes_[n].empty())
            held_bytes_[n].assign(at, at + size);
        std::memcpy(at, bytes + size_t{n - first} * size, size);
    }
    written_ = true;
    return true;
}

bool in_memory_disk::sync() {
    std::string reason;
    return put_out(reason);
}

bool in_memory_disk::write_back(std::string& reason) {
    bool done = put_out(reason);
    writable_ = false;
    codec_->end();
    return done;
}

bool in_memory_disk::put_out(std::string& reason) {
    if (!failure_.empty()) {
        reason = failure_;
        return false;
    }
    if (!written_)
        return true;
    written_ = false;
    size_t size = sector_size();
    std::vector<uint8_t> changed(sector_count());
    bool any = false;
    for (uint32_t n = 0; n < sector_count(); ++n) {
        changed[n] = !held_bytes_[n].empty() &&
                     std::memcmp(image_.bytes.data() + n * size, held_bytes_[n].data(), size) != 0;
        any = any || changed[n] != 0;
        held_bytes_[n] = {};
    }
    if (!any)
        return true;
    // The new file takes the old one's name only once the codec reads it back as it should.
    auto read_back_alike = [this](std::string& why) { return codec_->reads_back_alike(why); };
    replacement replaced;
    if (!codec_->rewrite(changed, reason) ||
        !replace_file(folder_, name_, original_status_, codec_->rewritten(), false, read_back_alike,
                      replaced, reason)) {
        failure_ = reason;
        writable_ = false;
        return false;
    }
    // The new file is the container from now on: the next write-back checks that nobody has
    // changed it since, and it is held locked as the old one was.
    original_status_ = replaced.status;
    replacement_ = std::move(replaced.file);
    original_.reset();
    return true;
}

} // namespace disks
