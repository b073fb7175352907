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

} // namespace fat
