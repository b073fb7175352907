// Where a volume's logical sectors lie in its image file. The file system code asks only this;
// each layout of image (a volume written whole, a partition of a hard disk, a diskette whose
// tracks are interleaved) is one kind of geometry.
#pragma once

#include <cstdint>

namespace fat {

class geometry {
  public:
    virtual ~geometry() = default;
    uint32_t sector_size() const { return sector_size_; }
    // How many logical sectors the file holds for the volume.
    uint32_t sector_count() const { return sector_count_; }
    // The byte of the image file where logical sector `sector` begins; `sector` is below
    // sector_count().
    virtual uint64_t offset_of(uint32_t sector) const = 0;

  protected:
    geometry(uint32_t sector_size, uint32_t sector_count)
        : sector_size_(sector_size), sector_count_(sector_count) {}

  private:
    uint32_t sector_size_;
    uint32_t sector_count_;
};

// Sectors one after another from `base`: a volume at the start of the file, or a partition.
class linear_geometry : public geometry {
  public:
    linear_geometry(uint64_t base, uint32_t sector_size, uint32_t sector_count)
        : geometry(sector_size, sector_count), base_(base) {}
    uint64_t offset_of(uint32_t sector) const override {
        return base_ + uint64_t{sector} * sector_size();
    }

  private:
    uint64_t base_;
};

// A DEC Rainbow RX50 diskette image in physical order, its sectors as they follow one another
// on each track (sector IDs 1 to 10). MS-DOS reads tracks 0 and 1 one to one and the others
// with a 2:1 interleave, so logical sector n of such a track is the one with ID
// 1, 3, 5, 7, 9, 2, 4, 6, 8, 10 for n from 0 to 9. An image in logical order is linear.
class rx50_physical_geometry : public geometry {
  public:
    static constexpr uint32_t sectors_per_track = 10;
    static constexpr uint32_t tracks = 80;
    static constexpr uint32_t sector_bytes = 512;
    rx50_physical_geometry() : geometry(sector_bytes, sectors_per_track * tracks) {}
    uint64_t offset_of(uint32_t sector) const override {
        static constexpr uint8_t id_of[sectors_per_track] = {1, 3, 5, 7, 9, 2, 4, 6, 8, 10};
        uint32_t track = sector / sectors_per_track;
        uint32_t in_track = sector % sectors_per_track;
        uint32_t position = track < 2 ? in_track : id_of[in_track] - 1u;
        return (uint64_t{track} * sectors_per_track + position) * sector_bytes;
    }
};

} // namespace fat
