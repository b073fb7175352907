// The numbers that describe a FAT volume as they stand once checked, from those
// that its layout states (disks/parameter_block.h).
#pragma once

#include <cstdint>
#include <string>

#include "disks/parameter_block.h"
#include "fat/fat_codec.h"

namespace fat {

// Checked: every area lies inside the volume, and the volume inside its `available` sectors.
struct volume_parameters {
    uint32_t sector_size;
    uint32_t sectors_per_cluster;
    uint32_t cluster_size; // bytes
    uint32_t fat_start;    // the first FAT's first sector; everything before is reserved
    uint32_t fat_sectors;
    uint32_t fat_count;
    // FAT12 and FAT16 keep the root in an area of fixed size after the FATs; FAT32 in a chain
    // from `root_cluster`, and then the area is empty (root_sectors and root_entries 0).
    uint32_t root_start;
    uint32_t root_sectors;
    uint32_t root_entries;
    uint32_t root_cluster; // 0 but on FAT32
    uint32_t data_start;   // cluster 2's first sector
    uint32_t total_sectors;
    uint32_t cluster_count; // data clusters: 2 to cluster_count + 1
    const fat_codec* codec; // the FAT's width: 12, 16 or 32 bits
    uint8_t media;
    // FAT32 alone: its FSInfo sector and backup boot sector (0 for none), and whether every FAT
    // copy is kept or only `active_fat`, which is then the copy read and written.
    uint32_t fsinfo_sector;
    uint32_t backup_boot_sector;
    bool mirrored;       // true on FAT12 and FAT16
    uint32_t active_fat; // 0 on a mirrored volume

    bool is_fat32() const { return root_cluster != 0; }

    uint32_t last_cluster() const { return cluster_count + 1; }
    bool is_data_cluster(uint32_t cluster) const {
        return cluster >= 2 && cluster <= last_cluster();
    }
    // The first sector of a data cluster. Any other number gives the sector just past the
    // volume, which no read or write reaches, nor do the sectors after it.
    uint32_t first_sector_of(uint32_t cluster) const {
        if (!is_data_cluster(cluster))
            return total_sectors;
        return data_start + (cluster - 2) * sectors_per_cluster;
    }
};

// FAT32 by the block's form (disks::stated_parameters::fat32_block), whatever its number of
// clusters, as dosfstools and Linux take it; else FAT12 or FAT16 by the number of clusters, as
// Microsoft defines it, and 65525 clusters or more are refused. False with a one-line `reason`
// when the numbers do not add up.
bool check_parameters(const disks::stated_parameters& stated, uint32_t available,
                      volume_parameters& out, std::string& reason);

} // namespace fat
