// Where a volume's logical sectors lie on its disk. The file system asks only this; each way a
// volume can lie (written whole, a partition of a hard disk, a diskette whose tracks are
// interleaved) is one kind of geometry: a sector device made of the disk's own sectors, which
// the disk must outlive.
#pragma once

#include <cstdint>

#include "disks/sector_device.h"

namespace disks {

// `count` logical sectors one after another from the disk's sector `first`, each
// `sector_size` bytes: a whole number of the disk's sectors. A volume at the start of the disk
// or a partition, in the sectors its parameter block states.
class linear_geometry final : public sector_device {
  public:
    linear_geometry(sector_device& disk, uint32_t first, uint32_t count, uint32_t sector_size)
        : disk_(disk), first_(first), count_(count), sector_size_(sector_size),
          group_(sector_size / disk.sector_size()) {}

    uint32_t sector_size() const override { return sector_size_; }
    uint32_t sector_count() const override { return count_; }
    bool writable() const override { return disk_.writable(); }
    bool read(uint32_t first, uint32_t count, uint8_t* bytes) override {
        return inside(first, count) && disk_.read(first_ + first * group_, count * group_, bytes);
    }
    bool write(uint32_t first, uint32_t count, const uint8_t* bytes) override {
        return inside(first, count) && disk_.write(first_ + first * group_, count * group_, bytes);
    }
    bool sync() override { return disk_.sync(); }
    bool keep_order() override { return disk_.keep_order(); }
    bool changed_by_another() override { return disk_.changed_by_another(); }

  private:
    sector_device& disk_;
    uint32_t first_;
    uint32_t count_;
    uint32_t sector_size_;
    uint32_t group_; // disk sectors to a logical one
};

// A DEC Rainbow RX50 diskette (80 tracks of 10 sectors of 512 bytes) on a disk that numbers
// its sectors in physical order, as each track holds them (sector IDs 1 to 10). MS-DOS reads
// tracks 0 and 1 one to one and the others with a 2:1 interleave, so logical sector n of such
// a track is the one with ID 1, 3, 5, 7, 9, 2, 4, 6, 8, 10 for n from 0 to 9. A disk in
// logical order is linear.
class rx50_geometry final : public sector_device {
  public:
    static constexpr uint32_t sectors_per_track = 10;
    static constexpr uint32_t tracks = 80;
    static constexpr uint32_t sector_bytes = 512;

    // `disk` has sectors of 512 bytes, and at least 800 of them.
    explicit rx50_geometry(sector_device& disk) : disk_(disk) {}

    uint32_t sector_size() const override { return sector_bytes; }
    uint32_t sector_count() const override { return sectors_per_track * tracks; }
    bool writable() const override { return disk_.writable(); }
    bool read(uint32_t first, uint32_t count, uint8_t* bytes) override;
    bool write(uint32_t first, uint32_t count, const uint8_t* bytes) override;
    bool sync() override { return disk_.sync(); }
    bool keep_order() override { return disk_.keep_order(); }
    bool changed_by_another() override { return disk_.changed_by_another(); }

    // The disk's sector that holds logical sector `sector`.
    static uint32_t physical_sector(uint32_t sector);

  private:
    sector_device& disk_;
};

} // namespace disks
