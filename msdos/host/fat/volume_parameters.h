// The numbers that describe a FAT12 or FAT16 volume as they stand once checked, from those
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
    uint32_t root_start;
    uint32_t root_sectors;
    uint32_t root_entries;
    uint32_t data_start; // cluster 2's first sector
    uint32_t total_sectors;
    uint32_t cluster_count; // data clusters: 2 to cluster_count + 1
    const fat_codec* codec; // the FAT's width: 12 or 16 bits
    uint8_t media;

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

// FAT12 or FAT16 by the number of clusters, as Microsoft defines it; a volume of 65525 clusters
// or more is FAT32, which is not served. False with a one-line `reason` when the numbers do not
// add up.
bool check_parameters(const disks::stated_parameters& stated, uint32_t available,
                      volume_parameters& out, std::string& reason);

} // namespace fat
