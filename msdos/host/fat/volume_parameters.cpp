#include "fat/volume_parameters.h"

#include "little_endian.h"

namespace fat {

namespace {

constexpr uint32_t fat12_cluster_limit = 4085;
constexpr uint32_t fat16_cluster_limit = 65525;

} // namespace

bool check_parameters(const disks::stated_parameters& s, uint32_t available, volume_parameters& out,
                      std::string& reason) {
    auto refuse = [&reason](const std::string& why) {
        reason = why;
        return false;
    };
    if (!disks::usable_sector_size(s.bytes_per_sector))
        return refuse("the sector size " + std::to_string(s.bytes_per_sector) +
                      " is not a power of two from 128 to 4096");
    if (!disks::power_of_two(s.sectors_per_cluster) ||
        s.sectors_per_cluster * s.bytes_per_sector > 65536)
        return refuse("the cluster size of " + std::to_string(s.sectors_per_cluster) +
                      " sectors is not a power of two of at most 64 KB");
    if (s.reserved_sectors == 0)
        return refuse("no reserved sector holds the boot sector");
    if (s.fat_count == 0 || s.fat_count > 4)
        return refuse("the number of FATs, " + std::to_string(s.fat_count) +
                      ", is not from 1 to 4");
    if (s.fat_sectors == 0)
        return refuse("the FAT has no sectors (a FAT32 volume, which is not served)");
    if (s.root_entries == 0)
        return refuse("the root directory has no entries (a FAT32 volume, which is not served)");
    if (s.media != 0xF0 && s.media < 0xF8)
        return refuse("the media byte is not F0h or F8h to FFh");

    uint64_t root_start = uint64_t{s.reserved_sectors} + uint64_t{s.fat_count} * s.fat_sectors;
    uint64_t root_sectors =
        (uint64_t{s.root_entries} * 32 + s.bytes_per_sector - 1) / s.bytes_per_sector;
    uint64_t data_start = root_start + root_sectors;
    if (data_start >= s.total_sectors)
        return refuse("the volume's " + std::to_string(s.total_sectors) +
                      " sectors leave no room for data");
    uint64_t clusters = (s.total_sectors - data_start) / s.sectors_per_cluster;
    if (clusters == 0)
        return refuse("the volume has no data cluster");
    if (clusters >= fat16_cluster_limit)
        return refuse("the volume has " + std::to_string(clusters) +
                      " clusters: a FAT32 volume, which is not served");
    const fat_codec& codec = clusters < fat12_cluster_limit ? fat12_codec : fat16_codec;
    if ((clusters + 2) * codec.bits > uint64_t{s.fat_sectors} * s.bytes_per_sector * 8)
        return refuse("the FAT is too small for the volume's " + std::to_string(clusters) +
                      " clusters");
    if (s.total_sectors > available)
        return refuse("the volume's " + std::to_string(s.total_sectors) +
                      " sectors do not fit in the image file (" + std::to_string(available) +
                      " sectors)");

    out.sector_size = s.bytes_per_sector;
    out.sectors_per_cluster = s.sectors_per_cluster;
    out.cluster_size = s.bytes_per_sector * s.sectors_per_cluster;
    out.fat_start = s.reserved_sectors;
    out.fat_sectors = s.fat_sectors;
    out.fat_count = s.fat_count;
    out.root_start = static_cast<uint32_t>(root_start);
    out.root_sectors = static_cast<uint32_t>(root_sectors);
    out.root_entries = s.root_entries;
    out.data_start = static_cast<uint32_t>(data_start);
    out.total_sectors = s.total_sectors;
    out.cluster_count = static_cast<uint32_t>(clusters);
    out.codec = &codec;
    out.media = s.media;
    out.root_cluster = 0;
    out.fsinfo_sector = 0;
    out.backup_boot_sector = 0;
    out.mirrored = true;
    out.active_fat = 0;
    return true;
}

} // namespace fat
