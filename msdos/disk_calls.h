// What a disk tool asks of MS-DOS besides files: the drive parameter block (interrupt 21h
// function 32h) and absolute reads of a drive's logical sectors (interrupt 25h). A scan reads
// the disk as MS-DOS's own CHKDSK does; nothing here writes to a disk.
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
    uint16_t first_data_sector; // cluster 2's
    uint16_t highest_cluster;   // the count of data clusters + 1
    uint16_t sectors_per_fat;
    uint16_t first_root_sector;
    uint8_t media;
};

// The logical sectors of the volume: its data area's end.
uint32_t volume_sectors(const dos_drive_parameters& drive);

// The block of `drive` (1 for A, 0 the current drive). False where MS-DOS has none: no such
// drive, or one that is not a disk (a network or redirected drive, a folder on the host).
bool dos_get_drive_parameters(uint8_t drive, dos_drive_parameters& parameters);

// What interrupt 25h answered: with the carry flag, AH the disk's status and AL the error code
// that a critical error handler would be given.
struct disk_status {
    bool ok;
    uint16_t code;
};

// Reads `count` logical sectors of the drive, from `first_sector` on, into `buffer`, which
// must hold them. A volume past 65,535 sectors is read by the form with a packet (CX FFFFh),
// which MS-DOS 4.0 brought and demands for such a volume; any other by the form of 2.0.
disk_status dos_absolute_read(const dos_drive_parameters& drive, uint32_t first_sector,
                              uint16_t count, near_span buffer);
