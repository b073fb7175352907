#include "disk_view.h"

#include "little_endian.h"

namespace {

// The FAT window: two sectors, so that a FAT12 entry that spans sectors is read in one piece.
DOS_DATA dos_buffer<2048> fat_window;

uint32_t fat12_offset(uint32_t cluster) {
    return cluster + cluster / 2;
}

uint32_t fat12_entry(const uint8_t* bytes, uint32_t cluster) {
    uint32_t pair = bytes[0] | uint32_t{bytes[1]} << 8;
    return (cluster & 1) != 0 ? pair >> 4 : pair & 0x0FFF;
}

uint32_t fat16_offset(uint32_t cluster) {
    return cluster * 2;
}

uint32_t fat16_entry(const uint8_t* bytes, uint32_t) {
    return bytes[0] | uint32_t{bytes[1]} << 8;
}

uint32_t fat32_offset(uint32_t cluster) {
    return cluster * 4;
}

// The top four bits of a FAT32 entry are reserved: no part of the cluster's number.
uint32_t fat32_entry(const uint8_t* bytes, uint32_t) {
    return little_endian_long(bytes) & 0x0FFFFFFF;
}

const fat_codec fat12{fat12_offset, fat12_entry, 1, 2};
const fat_codec fat16{fat16_offset, fat16_entry, 2, 2};
// The first entry is 0FFFFFxxh, the media byte in front.
const fat_codec fat32{fat32_offset, fat32_entry, 2, 4};

bool is_power_of_two(uint32_t n) {
    return n != 0 && (n & (n - 1)) == 0;
}

// MS-DOS tells the widths apart by the count of data clusters alone.
constexpr uint32_t fat12_cluster_limit = 4085;
constexpr uint32_t highest_fat16_cluster = 65525;
constexpr uint32_t highest_fat32_cluster = 0x0FFFFFF6;

// The parameters against each other and against the volume's size: every region in its place,
// each inside the volume, a FAT that holds an entry for every cluster; a root in its area, or
// on FAT32 (and only there) at a cluster of the volume. Every product is checked against the
// volume's sectors, which a 32-bit number holds, before it is formed.
bool is_consistent(disk_view& disk) {
    const dos_drive_parameters& p = disk.drive;
    if (p.bytes_per_sector != 512 && p.bytes_per_sector != 1024)
        return false;
    // FAT32's largest FAT, 2^28 entries of 4 bytes, has 2^21 sectors of 512 bytes.
    if (!is_power_of_two(p.sectors_per_cluster) || p.highest_cluster < 2 ||
        p.highest_cluster > highest_fat32_cluster || p.fat_count == 0 || p.reserved_sectors == 0 ||
        p.active_fat >= p.fat_count)
        return false;
    bool is_fat32 = p.highest_cluster > highest_fat16_cluster;
    if (is_fat32 != (p.root_cluster != 0) || p.sectors_per_fat == 0 ||
        p.sectors_per_fat > uint32_t{1} << 21 ||
        p.highest_cluster > (0xFFFFFFFF - p.first_data_sector) / p.sectors_per_cluster)
        return false;
    disk.sector_size = p.bytes_per_sector;
    disk.cluster_sectors = p.sectors_per_cluster;
    disk.cluster_bytes = uint32_t{p.sectors_per_cluster} * p.bytes_per_sector;
    disk.highest_cluster = p.highest_cluster;
    disk.fat = is_fat32 ? &fat32 : p.highest_cluster - 1 < fat12_cluster_limit ? &fat12 : &fat16;
    disk.sectors = volume_sectors(p);
    uint32_t fats_end = p.reserved_sectors + p.fat_count * p.sectors_per_fat;
    uint32_t root_sectors =
        (uint32_t{p.root_entries} * 32 + p.bytes_per_sector - 1) / p.bytes_per_sector;
    uint32_t fat_bytes = p.sectors_per_fat * p.bytes_per_sector;
    uint32_t root_start = is_fat32 ? fats_end : p.first_root_sector;
    return fat_bytes >= disk.fat->entry_offset(p.highest_cluster) + disk.fat->entry_bytes &&
           fats_end <= root_start && root_start + root_sectors <= p.first_data_sector &&
           (!is_fat32 || is_cluster(disk, p.root_cluster));
}

bool load_window(disk_view& disk, uint32_t fat_sector) {
    uint16_t count = fat_sector + 1 < disk.drive.sectors_per_fat ? 2 : 1;
    uint32_t fat_start =
        disk.drive.reserved_sectors + uint32_t{disk.drive.active_fat} * disk.drive.sectors_per_fat;
    if (!read_sectors(disk, fat_start + fat_sector, count,
                      span_of(fat_window, 0, count * uint32_t{disk.sector_size}))) {
        disk.window_count = 0;
        return false;
    }
    disk.window_first = fat_sector;
    disk.window_count = count;
    return true;
}

// What DOSBox 0.74 gives for any sector, zeros without an error, has no media byte in front.
bool begins_as_a_fat(disk_view& disk) {
    if (!load_window(disk, 0))
        return false;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(fat_window.bytes);
    if (bytes[0] != disk.drive.media)
        return false;
    for (uint8_t i = 1; i <= disk.fat->signature_bytes; ++i)
        if (bytes[i] != 0xFF)
            return false;
    return true;
}

} // namespace

disk_opening open_disk(uint8_t drive, disk_view& disk) {
    disk = disk_view{};
    uint8_t number = static_cast<uint8_t>(drive + 1);
    if (!dos_get_extended_drive_parameters(number, fat_window.bytes, disk.drive) &&
        !dos_get_drive_parameters(number, disk.drive))
        return disk_opening::not_a_disk;
    if (!is_consistent(disk) || !begins_as_a_fat(disk))
        return disk_opening::unreadable;
    return disk_opening::opened;
}

bool read_sectors(const disk_view& disk, uint32_t first, uint16_t count, near_span buffer) {
    if (first >= disk.sectors || count > disk.sectors - first)
        return false;
    return dos_absolute_read(disk.drive, first, count, buffer).ok;
}

uint32_t first_sector_of(const disk_view& disk, uint32_t cluster) {
    return disk.drive.first_data_sector + (cluster - 2) * uint32_t{disk.cluster_sectors};
}

uint32_t fat_entry(disk_view& disk, uint32_t cluster) {
    uint32_t offset = disk.fat->entry_offset(cluster);
    uint32_t window_start = disk.window_first * disk.sector_size;
    uint32_t window_end = window_start + uint32_t{disk.window_count} * disk.sector_size;
    if (disk.window_count == 0 || offset < window_start ||
        offset + disk.fat->entry_bytes > window_end) {
        if (!load_window(disk, offset / disk.sector_size)) {
            disk.failed = true;
            return 0;
        }
        window_start = disk.window_first * disk.sector_size;
    }
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(fat_window.bytes);
    return disk.fat->entry(bytes + (offset - window_start), cluster);
}

uint32_t next_cluster(disk_view& disk, uint32_t cluster) {
    uint32_t entry = fat_entry(disk, cluster);
    return is_cluster(disk, entry) ? entry : 0;
}
