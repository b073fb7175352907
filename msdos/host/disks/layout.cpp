#include "disks/layout.h"

#include <algorithm>
#include <vector>

#include "disks/geometry.h"
#include "disks/partition_table.h"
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

// The volume in the partition of an MBR, whose entries count the disk's sectors.
layout_match volume_in(sector_device& disk, const partition& p, const std::string& name) {
    auto start = static_cast<uint32_t>(p.start);
    uint8_t boot[boot_sector_size];
    layout_match found =
        read_boot_sector(disk, start, boot)
            ? volume_at(disk, start, std::min(p.count, disk.sector_count() - start), false, boot)
            : layout_match{};
    if (found.outcome == layout_outcome::not_this_kind)
        return layout_match::refused(name + " holds no boot sector");
    found.volume.partition = p.number;
    return found;
}

bool has_table_mark(const uint8_t* first) {
    return first[510] == 0x55 && first[511] == 0xAA;
}

// The first FAT partition of an MBR. A boot sector ends with the same mark as an MBR: one that
// begins with a jump and holds no FAT partition is left to the probe of damaged parameter
// blocks.
layout_match partition_volume(sector_device& disk, const uint8_t* first) {
    if (!has_table_mark(first))
        return layout_match{};
    partition_choice choice = choose_partition(disk, first, 0);
    if (choice.result == partition_choice::outcome::found)
        return volume_in(disk, choice.chosen, "the first FAT partition");
    if (starts_with_jump(first))
        return layout_match{};
    if (choice.result == partition_choice::outcome::refused)
        return layout_match::refused(choice.reason);
    return layout_match::refused(
        "no FAT volume: the partition table holds no FAT12, FAT16 or FAT32 partition");
}

// The partition of that number; a disk that begins with a usable parameter block, or without
// the mark of a table, has none.
layout_match numbered_partition_volume(sector_device& disk, const uint8_t* first, uint32_t number) {
    if (has_parameter_block(first) || !has_table_mark(first))
        return layout_match::refused("the image holds no partition table, so no partition " +
                                     std::to_string(number));
    partition_choice choice = choose_partition(disk, first, number);
    if (choice.result != partition_choice::outcome::found)
        return layout_match::refused(choice.reason);
    return volume_in(disk, choice.chosen, "partition " + std::to_string(number));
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

layout_match find_volume(sector_device& disk, uint32_t partition) {
    uint8_t first[boot_sector_size];
    if (!read_boot_sector(disk, 0, first))
        return layout_match::refused("the file is too small to be a disk image");
    if (partition != 0)
        return numbered_partition_volume(disk, first, partition);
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
