// The numbers that a volume's layout states: a boot sector's BIOS parameter block, or a fixed
// table for disks without one. The disk layer reads them, as MS-DOS's own disk driver does, to
// find where the volume lies; the file system checks them before it trusts them.
#pragma once

#include <cstdint>

namespace disks {

constexpr bool power_of_two(uint32_t n) {
    return n != 0 && (n & (n - 1)) == 0;
}

// A sector size that MS-DOS's parameter blocks may state.
constexpr bool usable_sector_size(uint32_t n) {
    return power_of_two(n) && n >= 128 && n <= 4096;
}

// As stated, not yet trusted.
struct stated_parameters {
    uint32_t bytes_per_sector = 0;
    uint32_t sectors_per_cluster = 0;
    uint32_t reserved_sectors = 0;
    uint32_t fat_count = 0;
    uint32_t root_entries = 0;
    uint32_t total_sectors = 0;
    uint32_t fat_sectors = 0;
    uint8_t media = 0;
    // A FAT32 boot sector's block states no root area and its FAT's sectors in a long word of
    // its own (and the word at 16h, zero, says so); the rest is only FAT32's.
    bool fat32_block = false;
    uint16_t extended_flags = 0; // bits 0-3 the active FAT, bit 7 set: only that one is kept
    uint16_t fs_version = 0;
    uint32_t root_cluster = 0;
    uint32_t fsinfo_sector = 0;
    uint32_t backup_boot_sector = 0;
    // The first 512 bytes of the boot sector that states them (zeros for a fixed table), for a
    // backup boot sector to be compared with without reading it again.
    uint8_t boot_sector[512] = {};
};

// The BIOS parameter block of a boot sector, its first 512 bytes.
stated_parameters parameters_of_boot_sector(const uint8_t* sector);

} // namespace disks
