// A mounted scratch image for the FAT tests, with the checks that every change must pass.
#pragma once

#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>

#include "disks/disk.h"
#include "fat/volume.h"
#include "fat_image.h"

// "TMP/A.TXT" as path components.
fat::dos_path dos_path_of(const std::string& slashed);
std::string random_bytes(size_t count, unsigned seed);

// The volume of the image (`partition` of its partition table, or 0 as find_volume takes it).
std::unique_ptr<fat::volume> mount_image(const std::string& path, std::string& reason,
                                         disks::disk_access access = disks::disk_access::as_allowed,
                                         uint32_t partition = 0);

// Writes all of `bytes` at the file's position; fails the test when fewer go.
void write_all(fat::file& file, const std::string& bytes);
std::string read_all(fat::file& file);

class fat_volume_test : public testing::TestWithParam<image_kind> {
  protected:
    void SetUp() override;
    // Mounts the image as it is now, keeping what the checks compare with.
    void mount();
    void unmount() { volume.reset(); }
    // fsck.fat calls the image clean, the FAT copies are equal, and the reserved sectors and
    // the image's size are as they were at mount.
    void expect_image_sound();

    std::unique_ptr<scratch_image> image;
    std::unique_ptr<fat::volume> volume;
    std::string reserved_at_mount;
    size_t size_at_mount = 0;
};

// A disk whose reads of each of its sectors are counted in `reads`.
class read_counting_disk final : public disks::sector_device {
  public:
    read_counting_disk(std::unique_ptr<disks::sector_device> disk, std::map<uint32_t, int>& reads)
        : disk_(std::move(disk)), reads_(reads) {}
    uint32_t sector_size() const override { return disk_->sector_size(); }
    uint32_t sector_count() const override { return disk_->sector_count(); }
    bool writable() const override { return disk_->writable(); }
    bool read(uint32_t first, uint32_t count, uint8_t* bytes) override {
        for (uint32_t s = first; s < first + count; ++s)
            ++reads_[s];
        return disk_->read(first, count, bytes);
    }
    bool write(uint32_t first, uint32_t count, const uint8_t* bytes) override {
        return disk_->write(first, count, bytes);
    }
    bool sync() override { return disk_->sync(); }
    bool changed_by_another() override { return disk_->changed_by_another(); }

  private:
    std::unique_ptr<disks::sector_device> disk_;
    std::map<uint32_t, int>& reads_;
};
