// How a container's tracks lay out its sectors, as LibDsk reports their IDs: the numbering that
// the disk's own sectors follow (cylinders, heads, sectors of one size numbered from a first
// ID), and for each track the IDs it holds and how LibDsk reaches them. A disk in logical
// sector order runs through the IDs of each track in turn, head by head, cylinder by cylinder,
// as MS-DOS numbers a diskette's sectors; the order on the track and its numbering map play no
// part.
#pragma once

#include <cstddef> // before libdsk.h, which needs size_t
#include <libdsk.h>

#include <cstdint>
#include <string>
#include <vector>

namespace disks {

// More than any diskette holds; a container whose sectors hold more is refused.
constexpr uint64_t most_container_bytes = 8u << 20;

struct container_sector {
    DSK_GEOMETRY geometry; // the recording mode and data rate its track is read with
    uint32_t cylinder;
    uint32_t head;
    uint32_t id;
    uint32_t cylinder_field; // as its ID field states them
    uint32_t head_field;
    bool present; // in the track's IDs, with the disk's sector size
};

class container_tracks {
  public:
    // The layout of the container that `driver` has open; false with a one-line `reason` when
    // its sectors follow no numbering that a FAT volume could lie on.
    bool survey(DSK_PDRIVER driver, std::string& reason);

    uint32_t sector_size() const { return sector_size_; }
    uint32_t sector_count() const { return cylinders_ * heads_ * per_track_; }
    uint32_t cylinders() const { return cylinders_; }
    uint32_t heads() const { return heads_; }
    uint32_t sectors_per_track() const { return per_track_; }
    // Where logical sector `sector` (below sector_count()) lies.
    const container_sector& sector(uint32_t sector) const { return sectors_[sector]; }

  private:
    uint32_t sector_size_ = 0;
    uint32_t cylinders_ = 0;
    uint32_t heads_ = 0;
    uint32_t per_track_ = 0;
    std::vector<container_sector> sectors_;
};

} // namespace disks
