// A drive seen as a disk, as CHKDSK sees it: its parameter block checked against the disk
// before any number of it is trusted, its logical sectors, its clusters and their FAT entries
// (12, 16 or 28 bits of 32). Reads only.
#pragma once

#include <cstdint>

#include "data_segment.h"
#include "disk_calls.h"

// What differs between FAT widths: where a cluster's entry lies and how it is read.
struct fat_codec {
    uint32_t (*entry_offset)(uint32_t cluster);                // of its first byte in the FAT
    uint32_t (*entry)(const uint8_t* bytes, uint32_t cluster); // from its first byte on
    uint8_t signature_bytes;                                   // FFh bytes behind the media byte
    uint8_t entry_bytes;                                       // that an entry spans
};

struct disk_view {
    dos_drive_parameters drive;
    const fat_codec* fat;
    uint32_t sectors;         // of the volume
    uint16_t sector_size;     // 512 or 1024
    uint16_t cluster_sectors; // a power of two
    uint32_t cluster_bytes;
    uint32_t highest_cluster; // clusters are 2 to this
    uint32_t window_first;    // the FAT sectors the window holds, from the FAT's start
    uint16_t window_count;    // 0 before the first read
    bool failed;              // a read of the FAT was refused
    uint32_t ahead_first;     // the data sectors read ahead: from this one on,
    uint16_t ahead_count;     // so many; 0 before the first read
};

enum class disk_opening { opened, not_a_disk, unreadable };

// The drive (0 for A) as a disk: its parameters checked, the first FAT sector read and found to
// begin as a FAT does.
disk_opening open_disk(uint8_t drive, disk_view& disk);

// `count` logical sectors from `first` on into `buffer`; false when MS-DOS refused them.
bool read_sectors(const disk_view& disk, uint32_t first, uint16_t count, near_span buffer);

constexpr bool is_cluster(const disk_view& disk, uint32_t cluster) {
    return cluster >= 2 && cluster <= disk.highest_cluster;
}

// The logical sector where a cluster begins; is_cluster must hold.
uint32_t first_sector_of(const disk_view& disk, uint32_t cluster);

// The FAT entry of a cluster as the first FAT holds it (on FAT32, the one MS-DOS keeps where it
// mirrors none): 0 for a free cluster. A refused read
// gives 0 and sets `failed`.
uint32_t fat_entry(disk_view& disk, uint32_t cluster);

// The cluster that follows `cluster` in its chain; 0 at the chain's end, and where the entry
// names no cluster of the volume (a free or bad cluster, or a number out of range).
uint32_t next_cluster(disk_view& disk, uint32_t cluster);
