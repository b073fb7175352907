#include "disks/geometry.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

namespace disks {

namespace {

// Calls `transfer(disk_sector, index, run_length)` for each run of logical sectors that lie one
// after another on the disk, so that a run within a track costs one transfer.
template <typename Transfer> bool for_each_run(uint32_t first, uint32_t count, Transfer transfer) {
    uint32_t done = 0;
    while (done < count) {
        uint32_t at = rx50_geometry::physical_sector(first + done);
        uint32_t run = 1;
        while (done + run < count && rx50_geometry::physical_sector(first + done + run) == at + run)
            ++run;
        if (!transfer(at, done, run))
            return false;
        done += run;
    }
    return true;
}

} // namespace

uint32_t rx50_geometry::physical_sector(uint32_t sector) {
    static constexpr uint8_t id_of[sectors_per_track] = {1, 3, 5, 7, 9, 2, 4, 6, 8, 10};
    uint32_t track = sector / sectors_per_track;
    uint32_t in_track = sector % sectors_per_track;
    uint32_t position = track < 2 ? in_track : id_of[in_track] - 1u;
    return track * sectors_per_track + position;
}

bool rx50_geometry::read(uint32_t first, uint32_t count, uint8_t* bytes) {
    return inside(first, count) &&
           for_each_run(first, count, [&](uint32_t at, uint32_t i, uint32_t n) {
               return disk_.read(at, n, bytes + size_t{i} * sector_bytes);
           });
}

// The run in one write to the disk, so that sectors written together (those of the FAT that
// share an entry) are never written apart: the disk's sectors from the lowest of the run to the
// highest, those between that the run does not name written back as the disk holds them.
bool rx50_geometry::write(uint32_t first, uint32_t count, const uint8_t* bytes) {
    if (!inside(first, count))
        return false;
    if (count == 0)
        return true;
    uint32_t low = UINT32_MAX, high = 0;
    for (uint32_t i = 0; i < count; ++i) {
        low = std::min(low, physical_sector(first + i));
        high = std::max(high, physical_sector(first + i));
    }
    uint32_t span = high - low + 1;
    std::vector<uint8_t> on_disk(size_t{span} * sector_bytes);
    if (span > count && !disk_.read(low, span, on_disk.data()))
        return false;
    for (uint32_t i = 0; i < count; ++i)
        std::memcpy(on_disk.data() + size_t{physical_sector(first + i) - low} * sector_bytes,
                    bytes + size_t{i} * sector_bytes, sector_bytes);
    return disk_.write(low, span, on_disk.data());
}

} // namespace disks
