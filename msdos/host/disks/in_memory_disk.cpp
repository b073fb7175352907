#include "disks/container_disk.h"

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "disks/file_place.h"
#include "disks/file_replacement.h"
#include "disks/replacement_check.h"

namespace disks {

namespace {

// No diskette's container comes near either size; a file outside them is no container to ask
// LibDsk about (its drivers fail on a file too short for their headers, rather than decline it).
constexpr off_t smallest_container = 128;
constexpr off_t largest_container = 16 << 20;

} // namespace

container_disk::outcome container_disk::open(std::unique_ptr<raw_image_disk>& file,
                                             std::unique_ptr<container_disk>& opened,
                                             std::string& reason) {
    std::unique_ptr<container_disk> disk(new container_disk());
    int fd = file->descriptor();
    if (fstat(fd, &disk->original_status_) != 0 ||
        disk->original_status_.st_size < smallest_container ||
        disk->original_status_.st_size > largest_container)
        return outcome::not_a_container;
    switch (disk->libdsk_.read(fd, disk->image_, reason)) {
    case container_outcome::not_a_container:
        return outcome::not_a_container;
    case container_outcome::refused:
        return outcome::refused;
    case container_outcome::read:
        break;
    }
    // The new container goes beside the old one, in the folder where the file is, whatever
    // link it was named through.
    if (!place_of(fd, disk->original_status_, disk->folder_, disk->name_)) {
        reason = "the image is no longer the file of its name in its folder";
        return outcome::refused;
    }
    disk->writable_ = file->writable() && disk->image_.writable;
    if (disk->writable_ && !replaceable(disk->folder_, disk->name_, fd, disk->original_status_,
                                        disk->why_write_protected_))
        disk->writable_ = false;
    disk->held_bytes_.resize(disk->sector_count());
    disk->original_ = std::move(file);
    opened = std::move(disk);
    return outcome::opened;
}

container_disk::~container_disk() {
    if (folder_ >= 0)
        ::close(folder_);
}

namespace {

// A CP/M directory entry: unused (E5h), or a user number and a name of printable characters
// (their top bits are attributes), with an extent number below 32.
bool cpm_entry(const uint8_t* entry, bool& used) {
    used = entry[0] != 0xE5;
    if (!used)
        return true;
    if (entry[0] > 15 || (entry[12] & 0x1F) != entry[12])
        return false;
    for (int i = 1; i < 12; ++i) {
        uint8_t c = entry[i] & 0x7F;
        if (c < 0x20 || c > 0x7E)
            return false;
    }
    return true;
}

} // namespace

bool container_disk::holds_cpm_directory() const {
    uint32_t track = image_.sectors_per_track;
    for (uint32_t reserved = 1; reserved <= 4; ++reserved) {
        uint32_t sector = reserved * track;
        if (sector >= sector_count() || image_.readable[sector] == 0)
            continue;
        const uint8_t* at = image_.bytes.data() + size_t{sector} * sector_size();
        bool any_used = false;
        bool all_entries = true;
        for (uint32_t e = 0; e + 32 <= sector_size() && all_entries; e += 32) {
            bool used = false;
            all_entries = cpm_entry(at + e, used);
            any_used = any_used || used;
        }
        if (all_entries && any_used)
            return true;
    }
    return false;
}

bool container_disk::read(uint32_t first, uint32_t count, uint8_t* bytes) {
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

// A sector that did not read is not written either: LibDsk has no data of it to replace, or
// holds it as read with an error, which a disk's controller would not write over unasked.
bool container_disk::write(uint32_t first, uint32_t count, const uint8_t* bytes) {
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

bool container_disk::sync() {
    std::string reason;
    return put_out(reason);
}

bool container_disk::write_back(std::string& reason) {
    bool done = put_out(reason);
    writable_ = false;
    return done;
}

bool container_disk::put_out(std::string& reason) {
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
    // The new file takes the old one's name only once LibDsk reads it back as it should.
    auto read_back_alike = [this](std::string& why) { return libdsk_.reads_back_alike(why); };
    replacement replaced;
    if (!libdsk_.rewrite(changed, reason) ||
        !replace_file(folder_, name_, original_status_, libdsk_.rewritten(), false, read_back_alike,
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
