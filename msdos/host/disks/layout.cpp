#include "disks/layout.h"

#include <algorithm>
#include <vector>

#include "disks/geometry.h"
#include "disks/rainbow_layout.h"
#include "little_endian.h"

namespace disks {

namespace {

constexpr size_t boot_sector_size = 512;

bool starts_with_jump(const uint8_t* sector) {
    return sector[0] == 0xEB || sector[0] == 0xE9;
}

// A boot sector begins with a jump and states a usable sector and cluster size; an MBR's code
// does not, nor do most other files.
bool has_parameter_block(const uint8_t* sector) {
    stated_parameters p = parameters_of_boot_sector(sector);
    return starts_with_jump(sector) && usable_sector_size(p.bytes_per_sector) &&
           power_of_two(p.sectors_per_cluster) && p.reserved_sectors != 0 && p.fat_count != 0;
}

// The volume whose boot sector, `sector`, is the disk's sector `first`, in at most `count` of
// the disk's sectors from there. `strict` wants a usable parameter block; without it, any boot
// sector is taken, so that the checks of its parameters can say what is wrong with it.
layout_match volume_at(sector_device& disk, uint32_t first, uint32_t count, bool strict,
                       const uint8_t* sector) {
    if (strict ? !has_parameter_block(sector) : !starts_with_jump(sector))
        return layout_match{};
    stated_parameters stated = parameters_of_boot_sector(sector);
    uint32_t size = stated.bytes_per_sector;
    if (!usable_sector_size(size))
        size = disk.sector_size();
    if (size % disk.sector_size() != 0)
        return layout_match::refused("the sector size " + std::to_string(size) +
                                     " is not a whole number of the disk's sectors of " +
                                     std::to_string(disk.sector_size()) + " bytes");
    uint32_t group = size / disk.sector_size();
    return layout_match::found(std::make_unique<linear_geometry>(disk, first, count / group, size),
                               stated);
}

layout_match parameter_block_volume(sector_device& disk, const uint8_t* first) {
    layout_match match = volume_at(disk, 0, disk.sector_count(), true, first);
    if (match.outcome != layout_outcome::found)
        return match;
    layout_match rainbow = stated_rainbow_volume(disk, match.volume.parameters);
    return rainbow.outcome == layout_outcome::not_this_kind ? std::move(match) : std::move(rainbow);
}

layout_match damaged_parameter_block_volume(sector_device& disk, const uint8_t* first) {
    return volume_at(disk, 0, disk.sector_count(), false, first);
}

layout_match rainbow_diskette_volume(sector_device& disk, const uint8_t*) {
    return rainbow_volume(disk);
}

bool is_fat_partition_type(uint8_t type) {
    return type == 0x01 || type == 0x04 || type == 0x06 || type == 0x0E || type == 0x0B ||
           type == 0x0C;
}

// The first FAT partition of an MBR, whose entries count the disk's sectors. A boot sector
// ends with the same mark as an MBR: one that begins with a jump and holds no FAT partition is
// left to the probe of damaged parameter blocks.
layout_match partition_volume(sector_device& disk, const uint8_t* first) {
    if (first[510] != 0x55 || first[511] != 0xAA)
        return layout_match{};
    for (int i = 0; i < 4; ++i) {
        const uint8_t* entry = first + 0x1BE + 16 * i;
        if (!is_fat_partition_type(entry[4]))
            continue;
        uint32_t start = little_endian_long(entry + 8);
        uint32_t length = little_endian_long(entry + 12);
        if (start == 0)
            return layout_match::refused(
                "the first FAT partition starts at sector 0, where the partition table lies");
        if (start >= disk.sector_count())
            return layout_match::refused("the first FAT partition lies outside the image file");
        uint8_t boot[boot_sector_size];
        layout_match found =
            read_boot_sector(disk, start, boot)
                ? volume_at(disk, start, std::min(length, disk.sector_count() - start), false, boot)
                : layout_match{};
        if (found.outcome == layout_outcome::not_this_kind)
            return layout_match::refused("the first FAT partition holds no boot sector");
        return found;
    }
    if (starts_with_jump(first))
        return layout_match{};
    return layout_match::refused(
        "no FAT volume: the partition table holds no FAT12 or FAT16 partition");
}

} // namespace

layout_match layout_match::found(std::unique_ptr<sector_device> geometry,
                                 const stated_parameters& p) {
    layout_match match;
    match.outcome = layout_outcome::found;
    match.volume.geometry = std::move(geometry);
    match.volume.parameters = p;
    return match;
}

layout_match layout_match::refused(std::string reason) {
    layout_match match;
    match.outcome = layout_outcome::refused;
    match.reason = std::move(reason);
    return match;
}

bool read_boot_sector(sector_device& disk, uint32_t first, uint8_t (&bytes)[512]) {
    uint32_t size = disk.sector_size();
    uint32_t count = (boot_sector_size + size - 1) / size;
    if (first >= disk.sector_count() || disk.sector_count() - first < count)
        return false;
    std::vector<uint8_t> sectors(size_t{count} * size);
    if (!disk.read(first, count, sectors.data()))
        return false;
    std::copy_n(sectors.begin(), boot_sector_size, bytes);
    return true;
}

layout_match find_volume(sector_device& disk) {
    uint8_t first[boot_sector_size];
    if (!read_boot_sector(disk, 0, first))
        return layout_match::refused("the file is too small to be a disk image");
    // A Rainbow's loader may begin with a jump too: its layout is tried before a damaged
    // parameter block is taken for what it states. The first sector is read once, for all.
    using probe = layout_match (*)(sector_device&, const uint8_t* first);
    for (probe layout : {parameter_block_volume, partition_volume, rainbow_diskette_volume,
                         damaged_parameter_block_volume}) {
        layout_match match = layout(disk, first);
        if (match.outcome != layout_outcome::not_this_kind)
            return match;
    }
    return layout_match::refused(
        "no FAT volume: the file begins with neither a boot sector nor a partition table");
}

} // namespace disks
