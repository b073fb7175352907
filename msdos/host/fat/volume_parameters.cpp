/*
 * Checks the numbers that a volume's layout states and turns them into the ones the rest of the
 * file system computes with. The tests run in a fixed order, since later arithmetic divides by and
 * subtracts values that earlier tests have bounded. From the stated sizes it derives where the
 * root area and the data begin, then the number of clusters, and from that the width of a FAT
 * entry. The result is filled in only after the last test, so a refusal leaves `out` untouched and
 * gives just the reason.
 */
#include "fat/volume_parameters.h"

#include "little_endian.h"

namespace fat {

namespace {

// These two limits are the first counts that no longer fit the type: 4084 clusters are FAT12 and
// 4085 FAT16, 65524 are still FAT16 and 65525 are refused. The FAT32 limit below is the last count
// allowed, hence `>` in its test.
constexpr uint32_t fat12_cluster_limit = 4085;
constexpr uint32_t fat16_cluster_limit = 65525;
// Cluster numbers stop below 0FFFFFF7h, the bad cluster's mark.
constexpr uint32_t fat32_cluster_limit = 0x0FFFFFF5;

// A FAT32 block's sector number: 0 and FFFFh both state none.
uint32_t stated_sector(uint32_t sector) {
    return sector == 0xFFFF ? 0 : sector;
}

// Always four digits, highest first, from the low 16 bits: 0x0100 gives "0100".
std::string hex_word(uint32_t value) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (int shift = 12; shift >= 0; shift -= 4)
        text += digits[(value >> shift) & 0xF];
    return text;
}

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
    // Exactly 64 KB passes: 128 sectors of 512 bytes are taken, 128 of 1024 are refused.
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
        return refuse("the FAT has no sectors");
    if (s.fat32_block && s.root_entries != 0)
        return refuse("the block of a FAT32 volume states " + std::to_string(s.root_entries) +
                      " root entries, where its root is a chain");
    if (!s.fat32_block && s.root_entries == 0)
        return refuse("the root directory has no entries");
    if (s.media != 0xF0 && s.media < 0xF8)
        return refuse("the media byte is not F0h or F8h to FFh");

    // Worked out in 64 bits, so that huge stated counts cannot wrap round to a small start that
    // would pass the tests below. With 1 reserved sector and 2 FATs of 9 sectors the root starts
    // at sector 19.
    uint64_t root_start = uint64_t{s.reserved_sectors} + uint64_t{s.fat_count} * s.fat_sectors;
    // Rounded up to whole sectors: 224 entries of 32 bytes fill 14 sectors of 512, so data starts
    // at 33 in that example. No entries, as on FAT32, give 0 sectors.
    uint64_t root_sectors =
        (uint64_t{s.root_entries} * 32 + s.bytes_per_sector - 1) / s.bytes_per_sector;
    uint64_t data_start = root_start + root_sectors;
    // Also keeps the unsigned subtraction below from wrapping.
    if (data_start >= s.total_sectors)
        return refuse("the volume's " + std::to_string(s.total_sectors) +
                      " sectors leave no room for data");
    // Rounded down: sectors at the end too few for a whole cluster belong to none.
    uint64_t clusters = (s.total_sectors - data_start) / s.sectors_per_cluster;
    if (clusters == 0)
        return refuse("the volume has no data cluster");
    // The block's form tells FAT32 (no root area, the FAT's size in a long word), as
    // dosfstools and Linux judge it; the number of clusters tells FAT12 from FAT16.
    if (!s.fat32_block && clusters >= fat16_cluster_limit)
        return refuse("the volume has " + std::to_string(clusters) +
                      " clusters, too many for a FAT16 parameter block");
    if (s.fat32_block && clusters > fat32_cluster_limit)
        return refuse("the volume has " + std::to_string(clusters) +
                      " clusters, more than FAT32 can number");
    const fat_codec& codec = s.fat32_block                    ? fat32_codec
                             : clusters < fat12_cluster_limit ? fat12_codec
                                                              : fat16_codec;
    // Two entries more than the clusters, because data clusters are numbered from 2. Counted in
    // bits, since a FAT12 entry is one and a half bytes: 2847 clusters need 2849 * 12 = 34188
    // bits, and 9 sectors of 512 bytes hold 36864.
    if ((clusters + 2) * codec.bits > uint64_t{s.fat_sectors} * s.bytes_per_sector * 8)
        return refuse("the FAT is too small for the volume's " + std::to_string(clusters) +
                      " clusters");
    if (s.total_sectors > available)
        return refuse("the volume's " + std::to_string(s.total_sectors) +
                      " sectors do not fit in the image file (" + std::to_string(available) +
                      " sectors)");
    // Bit 7 set means that a single FAT is kept, numbered by the low four bits: 0x81 selects FAT
    // 1. With bit 7 clear those bits are ignored.
    bool mirrored = (s.extended_flags & 0x80) == 0;
    uint32_t active_fat = mirrored ? 0 : s.extended_flags & 0x0F;
    uint32_t fsinfo = stated_sector(s.fsinfo_sector);
    uint32_t backup = stated_sector(s.backup_boot_sector);
    if (s.fat32_block) {
        if (s.fs_version != 0)
            return refuse("the FAT32 version is " + hex_word(s.fs_version) + "h, not 0");
        if (s.root_cluster < 2 || s.root_cluster > clusters + 1)
            return refuse("the root directory's cluster " + std::to_string(s.root_cluster) +
                          " is not a data cluster");
        // A sector of 0, meaning none, passes here and in the next test, as there is at least one
        // reserved sector.
        if (fsinfo >= s.reserved_sectors)
            return refuse("the FSInfo sector " + std::to_string(fsinfo) +
                          " lies outside the reserved sectors");
        if (backup >= s.reserved_sectors)
            return refuse("the backup boot sector " + std::to_string(backup) +
                          " lies outside the reserved sectors");
        if (active_fat >= s.fat_count)
            return refuse("the active FAT, number " + std::to_string(active_fat) +
                          ", is not one of the volume's " + std::to_string(s.fat_count));
    }

    out.sector_size = s.bytes_per_sector;
    out.sectors_per_cluster = s.sectors_per_cluster;
    out.cluster_size = s.bytes_per_sector * s.sectors_per_cluster;
    out.fat_start = s.reserved_sectors;
    out.fat_sectors = s.fat_sectors;
    out.fat_count = s.fat_count;
    // The narrowing casts lose nothing: each value is at most `total_sectors`, which was found to
    // be no more than the 32-bit `available`.
    out.root_start = static_cast<uint32_t>(root_start);
    out.root_sectors = static_cast<uint32_t>(root_sectors);
    out.root_entries = s.root_entries;
    out.data_start = static_cast<uint32_t>(data_start);
    out.total_sectors = s.total_sectors;
    out.cluster_count = static_cast<uint32_t>(clusters);
    out.codec = &codec;
    out.media = s.media;
    // `is_fat32()` tells the type by this field alone, so it must be 0 for the other types; on
    // FAT32 it is at least 2 by the test above.
    out.root_cluster = s.fat32_block ? s.root_cluster : 0;
    out.fsinfo_sector = s.fat32_block ? fsinfo : 0;
    out.backup_boot_sector = s.fat32_block ? backup : 0;
    out.mirrored = !s.fat32_block || mirrored;
    out.active_fat = s.fat32_block ? active_fat : 0;
    return true;
}

} // namespace fat
