// A diskette that holds CP/M's file system, where MS-DOS would look for a FAT: a container of
// a Rainbow's or another CP/M machine's diskette is refused by name rather than as no volume.
#pragma once

#include <cstdint>

#include "disks/sector_device.h"

namespace disks {

// Whether the first sector after one of the first tracks of `disk` (of `sectors_per_track`)
// reads as a CP/M directory.
bool holds_cpm_directory(sector_device& disk, uint32_t sectors_per_track);

} // namespace disks
