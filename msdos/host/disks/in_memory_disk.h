// A disk held in memory and written back by replacement: a container file (ImageDisk .IMD,
// TeleDisk .TD0 and the others a codec reads) that its codec (container_codec.h) reads whole
// when it is opened and writes whole when it is written back. Logical sector n is the sector
// of its place in the container's own numbering (container_tracks.h). A sector that the
// container marks missing, unreadable or with a data error fails every read and write that
// reaches it.
//
// The user's file changes at each sync (the close of a file written on it) and at the end of
// the run (write_back), and only when a sector was written since the last: the codec writes
// the new container, which is written beside the old one with its mode, owner, group, extended
// attributes and ACL and synced while the codec reads it back and compares it, and renamed
// over the old one once every sector compared alike. A run that is killed leaves the file as
// the last sync left it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "disks/container_codec.h"
#include "disks/raw_image_disk.h"
#include "disks/sector_device.h"
#include "host/posix_files.h"

namespace disks {

class in_memory_disk final : public sector_device {
  public:
    // The container in `file`, an open and locked file, that `codec` read as `image`; it takes
    // both over. Nullptr with a one-line `reason` when the file cannot be written back where it
    // lies. Write-protected when the file is, when the codec cannot write its kind, or when a
    // write-back could not replace it keeping all it is (replacement_check.h), which
    // why_write_protected() then tells.
    static std::unique_ptr<in_memory_disk> open(std::unique_ptr<raw_image_disk>& file,
                                                std::unique_ptr<container_codec> codec,
                                                const container_image& image, std::string& reason);
    ~in_memory_disk() override;

    uint32_t sector_size() const override { return image_.sector_size; }
    uint32_t sector_count() const override { return image_.sector_count(); }
    bool writable() const override { return writable_; }
    std::string why_write_protected() const override { return why_write_protected_; }
    bool read(uint32_t first, uint32_t count, uint8_t* bytes) override;
    bool write(uint32_t first, uint32_t count, const uint8_t* bytes) override;
    // The container takes every write so far, written whole: a power cut leaves it as it was
    // before or as it is now, never between.
    bool sync() override;
    // Every write reaches the user's file at the same time, at the next sync.
    bool keep_order() override { return true; }
    // The disk is the copy in memory, which no other program reaches; another program's change
    // to the user's file is found at the next write-back, which is then refused.
    bool changed_by_another() override { return false; }
    // The user's file, which the container is written back over: since the last write-back,
    // the new file that took its name.
    bool host_file(uint64_t& device, uint64_t& inode) const override {
        device = static_cast<uint64_t>(original_status_.st_dev);
        inode = static_cast<uint64_t>(original_status_.st_ino);
        return true;
    }

    const container_image& image() const { return image_; }

    // The changes since the last sync put out, as a sync puts them; false with a one-line
    // `reason` when that fails or a sync failed before. The disk takes no writes after it,
    // and its codec is ended.
    bool write_back(std::string& reason) override;
    bool put_out_failed(std::string& reason) const override {
        reason = failure_;
        return !failure_.empty();
    }

  private:
    in_memory_disk() = default;
    // Puts the container, rewritten, in place of the user's file when a sector now holds other
    // bytes than it did at the last write-back; false with a one-line `reason` when that fails,
    // the file then as the last write-back left it, and the disk write-protected from then on.
    bool put_out(std::string& reason);

    std::unique_ptr<raw_image_disk> original_;
    unique_fd replacement_;          // the file of the name since the last write-back, locked
    struct stat original_status_ {}; // the file of the name, as the last write-back left it
    std::string failure_;            // why a write-back failed
    int folder_ = -1;                // the original's folder, where the new container is written
    std::string name_;               // the original's name in it
    std::unique_ptr<container_codec> codec_;
    container_image image_; // its sectors held by codec_
    // Each sector's bytes as the container held them, kept when it is first written after a
    // write-back.
    std::vector<std::vector<uint8_t>> held_bytes_;
    bool writable_ = false;
    std::string why_write_protected_;
    bool written_ = false;
};

} // namespace disks
