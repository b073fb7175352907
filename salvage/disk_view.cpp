#include "disk_view.h"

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

const fat_codec fat12{fat12_offset, fat12_entry, 1};
const fat_codec fat16{fat16_offset, fat16_entry, 2};

bool is_power_of_two(uint32_t n) {
    return n != 0 && (n & (n - 1)) == 0;
}

// MS-DOS tells the widths apart by the count of data clusters alone.
constexpr uint32_t fat12_cluster_limit = 4085;
constexpr uint32_t highest_fat16_cluster = 65525;

// The parameters against each other and against the volume's size: every region in its place,
// each inside the volume, a FAT that holds an entry for every cluster.
bool is_consistent(disk_view& disk) {
    const dos_drive_parameters& p = disk.drive;
    if (p.bytes_per_sector != 512 && p.bytes_per_sector != 1024)
        return false;
    if (!is_power_of_two(p.sectors_per_cluster) || p.highest_cluster < 2 ||
        p.highest_cluster > highest_fat16_cluster || p.fat_count == 0 || p.reserved_sectors == 0)
        return false;
    disk.sector_size = p.bytes_per_sector;
    disk.cluster_sectors = p.sectors_per_cluster;
    disk.cluster_bytes = uint32_t{p.sectors_per_cluster} * p.bytes_per_sector;
    disk.highest_cluster = p.highest_cluster;
    disk.fat = uint32_t{p.highest_cluster} - 1 < fat12_cluster_limit ? &fat12 : &fat16;
    disk.sectors = volume_sectors(p);
    uint32_t fats_end = p.reserved_sectors + uint32_t{p.fat_count} * p.sectors_per_fat;
    uint32_t root_sectors =
        (uint32_t{p.root_entries} * 32 + p.bytes_per_sector - 1) / p.bytes_per_sector;
    uint32_t fat_bytes = uint32_t{p.sectors_per_fat} * p.bytes_per_sector;
    uint32_t data_end =
        p.first_data_sector + (p.highest_cluster - 1) * uint32_t{p.sectors_per_cluster};
    return p.sectors_per_fat > 0 && fat_bytes >= disk.fat->entry_offset(p.highest_cluster) + 2 &&
           fats_end <= p.first_root_sector &&
           p.first_root_sector + root_sectors <= p.first_data_sector && data_end <= disk.sectors;
}

bool load_window(disk_view& disk, uint32_t fat_sector) {
    uint16_t count = fat_sector + 1 < disk.drive.sectors_per_fat ? 2 : 1;
    if (!read_sectors(disk, disk.drive.reserved_sectors + fat_sector, count,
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
    if (!dos_get_drive_parameters(static_cast<uint8_t>(drive + 1), disk.drive))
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
    if (disk.window_count == 0 || offset < window_start || offset + 2 > window_end) {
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
