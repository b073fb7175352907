// An MBR partition table and the chain of tables of its extended partition, and the one
// partition of it that a drive is: numbered as Linux numbers them, 1 to 4 the primary entries
// by slot (an empty slot keeps its number), 5 on the logical drives in the order of the chain.
// The table is the disk's own bytes, which anyone may have written: a chain that loops, a
// table or a partition outside the disk, and partitions that overlap are refused where they
// concern the partition chosen, or the search for it.
#pragma once

#include <cstdint>
#include <string>

#include "disks/sector_device.h"

namespace disks {

// Partition numbers run to 255, as Linux's do; the chain holds at most one table for each
// logical drive.
constexpr uint32_t last_partition_number = 255;

struct partition {
    uint32_t number = 0;
    uint8_t type = 0;
    uint64_t start = 0; // the disk's sector
    uint32_t count = 0;
    uint64_t table = 0; // the sector of the table that holds its entry
};

struct partition_choice {
    enum class outcome { found, none, refused } result = outcome::none;
    partition chosen;   // when found
    std::string reason; // when refused: one line
};

// The partition numbered `number` of the MBR `mbr`, the disk's sector 0; for 0, the first FAT
// partition, primaries first, then the logical drives (none where there is no FAT partition).
// The partition found lies in the disk, starts past its own table and overlaps no other.
partition_choice choose_partition(sector_device& disk, const uint8_t* mbr, uint32_t number);

bool is_fat_partition_type(uint8_t type);

} // namespace disks
