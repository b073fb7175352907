#include "fat/layout.h"

#include <algorithm>

#include "fat/rainbow_layout.h"

namespace fat {

namespace {

constexpr size_t boot_sector_size = 512;
constexpr uint32_t disk_sector_size = 512; // the unit of an MBR's partition entries

uint32_t long_at(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

bool power_of_two(uint32_t n) {
    return n != 0 && (n & (n - 1)) == 0;
}

bool starts_with_jump(const uint8_t* sector) {
    return sector[0] == 0xEB || sector[0] == 0xE9;
}

// A boot sector begins with a jump and states a usable sector and cluster size; an MBR's code
// does not, nor do most other files.
bool has_parameter_block(const uint8_t* sector) {
    stated_parameters p = parameters_of_boot_sector(sector);
    return starts_with_jump(sector) && power_of_two(p.bytes_per_sector) &&
           p.bytes_per_sector >= 128 && p.bytes_per_sector <= 4096 &&
           power_of_two(p.sectors_per_cluster) && p.reserved_sectors != 0 && p.fat_count != 0;
}

// The volume whose boot sector is at `base`, in at most `limit` bytes from there. `strict`
// wants a usable parameter block; without it, any boot sector is taken, so that the checks
// of its parameters can say what is wrong with it.
bool volume_at(const image_file& image, uint64_t base, uint64_t limit, bool strict,
               volume_location& found) {
    uint8_t sector[boot_sector_size];
    if (!image.read_at(base, sector, sizeof sector))
        return false;
    if (strict ? !has_parameter_block(sector) : !starts_with_jump(sector))
        return false;
    found.parameters = parameters_of_boot_sector(sector);
    uint32_t size = found.parameters.bytes_per_sector;
    if (!power_of_two(size) || size < 128 || size > 4096)
        size = boot_sector_size;
    uint64_t sectors = limit / size;
    found.sectors = std::make_unique<linear_geometry>(
        base, size, static_cast<uint32_t>(std::min<uint64_t>(sectors, UINT32_MAX)));
    return true;
}

bool is_fat_partition_type(uint8_t type) {
    return type == 0x01 || type == 0x04 || type == 0x06 || type == 0x0E;
}

// The first FAT partition of an MBR; false with `reason` when there is a table but no usable
// FAT partition in it, and with `reason` empty when the sector holds no partition table.
bool partition_volume(const image_file& image, const uint8_t* first, volume_location& found,
                      std::string& reason) {
    reason.clear();
    if (first[510] != 0x55 || first[511] != 0xAA)
        return false;
    for (int i = 0; i < 4; ++i) {
        const uint8_t* entry = first + 0x1BE + 16 * i;
        if (!is_fat_partition_type(entry[4]))
            continue;
        uint64_t start = uint64_t{long_at(entry + 8)} * disk_sector_size;
        uint64_t length = uint64_t{long_at(entry + 12)} * disk_sector_size;
        if (start == 0 || start >= image.size()) {
            reason = "the first FAT partition lies outside the image file";
            return false;
        }
        if (!volume_at(image, start, std::min(length, image.size() - start), false, found)) {
            reason = "the first FAT partition holds no boot sector";
            return false;
        }
        return true;
    }
    reason = "no FAT volume: the partition table holds no FAT12 or FAT16 partition";
    return false;
}

} // namespace

bool find_volume(const image_file& image, volume_location& found, std::string& reason) {
    uint8_t first[boot_sector_size];
    if (!image.read_at(0, first, sizeof first)) {
        reason = "the file is too small to be a disk image";
        return false;
    }
    if (volume_at(image, 0, image.size(), true, found))
        return true;
    if (partition_volume(image, first, found, reason))
        return true;
    std::string partition_reason = reason;
    // A Rainbow's loader may begin with a jump too: its layout is tried before a broken
    // parameter block is taken for what it states.
    switch (find_rainbow_volume(image, found, reason)) {
    case rainbow_match::found:
        return true;
    case rainbow_match::refused:
        return false;
    case rainbow_match::not_rainbow:
        break;
    }
    if (starts_with_jump(first) && volume_at(image, 0, image.size(), false, found))
        return true;
    if (!partition_reason.empty())
        reason = partition_reason;
    if (reason.empty())
        reason = "no FAT volume: the file begins with neither a boot sector nor a partition "
                 "table";
    return false;
}

} // namespace fat
