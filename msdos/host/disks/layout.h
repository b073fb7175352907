// Finding the volume on a disk: which geometry its sectors follow and which parameters it
// states. Each kind of disk layout is one probe that gives one result: the volume found, not
// this kind of layout, or refused with a reason. The file system code sees only the volume.
#pragma once

#include <memory>
#include <string>

#include "disks/parameter_block.h"
#include "disks/sector_device.h"

namespace disks {

struct volume_location {
    std::unique_ptr<sector_device> geometry; // made of the disk's sectors
    stated_parameters parameters;
    uint32_t partition = 0; // as partition_table.h numbers them; 0 for a volume in none
};

enum class layout_outcome { found, not_this_kind, refused };

struct layout_match {
    layout_outcome outcome = layout_outcome::not_this_kind;
    volume_location volume; // when found
    std::string reason;     // when refused: one line

    static layout_match found(std::unique_ptr<sector_device> geometry, const stated_parameters& p);
    static layout_match refused(std::string reason);
};

// The first 512 bytes of the disk from its sector `first`, where a boot sector or an MBR lies;
// false when the disk ends before them.
bool read_boot_sector(sector_device& disk, uint32_t first, uint8_t (&bytes)[512]);

// For `partition` 0, asks each layout in turn, and the first whose answer is not "not this
// kind" decides: a volume with a usable BIOS parameter block at the start of the disk, then
// the first FAT partition of an MBR partition table (partition_table.h), then a DEC Rainbow
// diskette (so a 400 KB file with a parameter block is a PC volume), then a boot sector whose
// parameter block is not usable, for the checks of its parameters to say what is wrong with
// it. Any other `partition` is that partition of the disk's partition table. Gives the volume
// found, or refused with a one-line reason.
layout_match find_volume(sector_device& disk, uint32_t partition = 0);

} // namespace disks
