// What a disk tool asks of MS-DOS besides files: the drive parameter block (interrupt 21h
// function 32h, or 7302h where MS-DOS 7.1 knows FAT32) and absolute reads of a drive's logical
// sectors (interrupt 25h, or 7305h on FAT32). A scan reads the disk as MS-DOS's own CHKDSK
// does; nothing here writes to a disk.
#pragma once

#include <cstdint>

#include "data_segment.h"

// The drive parameter block as MS-DOS keeps it for a drive, in the fields a scan reads, whatever
// version laid it out (2.x and 3.x hold sectors per FAT in a byte, 4.0 and later in a word).
// Every number is as MS-DOS gave it: a caller checks it against the disk before it trusts it.
struct dos_drive_parameters {
    uint8_t drive; // 0 for A
    uint16_t bytes_per_sector;
    uint8_t sectors_per_cluster;
    uint16_t reserved_sectors; // the first FAT's first sector
    uint8_t fat_count;
    uint16_t root_entries;
    uint32_t first_data_sector; // cluster 2's
    uint32_t highest_cluster;   // the count of data clusters + 1
    uint32_t sectors_per_fat;
    uint16_t first_root_sector;
    uint8_t media;
    // The extended block alone: the root's first cluster on FAT32 (0 on FAT12 and FAT16, and
    // from function 32h), and the FAT copy that MS-DOS keeps where it mirrors none.
    uint32_t root_cluster;
    uint8_t active_fat;
};

// The logical sectors of the volume: its data area's end.
uint32_t volume_sectors(const dos_drive_parameters& drive);

// The block of `drive` (1 for A, 0 the current drive). False where MS-DOS has none: no such
// drive, or one that is not a disk (a network or redirected drive, a folder on the host).
bool dos_get_drive_parameters(uint8_t drive, dos_drive_parameters& parameters);

// The extended block of `drive` (1 for A, 0 the current drive), by function 7302h, which MS-DOS
// writes to `room`, so many bytes in the data segment. False where MS-DOS refuses it (no such
// drive, no disk) and where it has no such function: an MS-DOS before 7.1 returns AL 00h and
// fills nothing, or sets the carry flag.
constexpr uint16_t extended_block_room = 0x3F;
bool dos_get_extended_drive_parameters(uint8_t drive, char* room, dos_drive_parameters& parameters);

// What the read answered: with the carry flag, from interrupt 25h AH the disk's status and AL
// the error code that a critical error handler would be given; from 7305h an MS-DOS error code.
struct disk_status {
    bool ok;
    uint16_t code;
};

// Reads `count` logical sectors of the drive, from `first_sector` on, into `buffer`, which
// must hold them. A FAT32 volume is read by function 7305h, which answers with an MS-DOS error
// code, as interrupt 25h fails there. A volume past 65,535 sectors is read by the form with a
// packet (CX FFFFh), which MS-DOS 4.0 brought and demands for such a volume; any other by the
// form of 2.0.
disk_status dos_absolute_read(const dos_drive_parameters& drive, uint32_t first_sector,
                              uint16_t count, near_span buffer);
