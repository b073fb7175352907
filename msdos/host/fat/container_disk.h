// A disk image container (ImageDisk .IMD, TeleDisk .TD0 and the others LibDsk recognises by
// their content) as a sector device: logical sector n is the sector of its place in the
// container's own numbering (container_tracks.h), read and written by cylinder, head and
// sector ID through LibDsk. A sector that the container marks missing, unreadable or with a
// data error fails every read and write that reaches it.
//
// LibDsk rewrites a container whole, so the disk is read once when it is opened and works on a
// copy in memory; the user's file changes only when the run ends (write_back), and only when a
// sector was written: LibDsk writes the new container, which is written beside the old one with
// its mode and synced while LibDsk reads it back and compares it, and renamed over the old one
// once every sector compared alike. A run that is killed leaves the file as it was.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "fat/image_file.h"
#include "fat/libdsk_container.h"
#include "fat/sector_device.h"

namespace fat {

class container_disk final : public sector_device {
  public:
    enum class outcome { opened, not_a_container, refused };

    // The container in `file`, the open and locked file at `path`, which it takes over when
    // it is one; `reason` says why when LibDsk recognises the file but it cannot serve as a
    // disk. Write-protected when the file is, when LibDsk cannot write its kind, or when its
    // folder takes no new file.
    static outcome open(std::unique_ptr<image_file>& file, const std::string& path,
                        std::unique_ptr<container_disk>& opened, std::string& reason);
    ~container_disk() override;

    uint32_t sector_size() const override { return image_.sector_size; }
    uint32_t sector_count() const override { return image_.sector_count(); }
    bool writable() const override { return writable_; }
    bool read(uint32_t first, uint32_t count, uint8_t* bytes) override;
    bool write(uint32_t first, uint32_t count, const uint8_t* bytes) override;
    // Nothing goes to the user's file before the run ends, when it is written whole and synced
    // (write_back); until then it holds the disk as it was, which a power cut leaves whole.
    bool sync() override { return true; }
    // The disk is the copy in memory, which no other program reaches; another program's change
    // to the user's file is found when the run ends, and the write-back then refused.
    bool changed_by_another() override { return false; }
    // The user's file, which the container is written back over.
    bool host_file(uint64_t& device, uint64_t& inode) const override {
        return original_->host_file(device, inode);
    }

    const container_image& image() const { return image_; }
    // Whether the first sector after one of the first tracks reads as a CP/M directory: the
    // disk holds CP/M's file system, where MS-DOS would look for a FAT.
    bool holds_cpm_directory() const;

    // Puts the container, rewritten, in place of the user's file when a sector now holds other
    // bytes than it did;
    // false with a one-line `reason` when that fails, the file then as it was before the run.
    // The disk takes no writes after it.
    bool write_back(std::string& reason) override;

  private:
    container_disk() = default;

    std::unique_ptr<image_file> original_;
    struct stat original_status_ {};
    int folder_ = -1;  // the original's folder, where the new container is written
    std::string name_; // the original's name in it
    libdsk_container libdsk_;
    container_image image_; // its sectors held by libdsk_
    // Each sector's bytes as the container held them, kept when it is first written.
    std::vector<std::vector<uint8_t>> held_bytes_;
    bool writable_ = false;
    bool written_ = false;
};

} // namespace fat
