#include "disks/rainbow_layout.h"

#include <vector>

#include "disks/geometry.h"

namespace disks {

namespace {

// Tracks 0 and 1 hold the loader; the FATs, the root directory and the data follow.
constexpr uint32_t loader_sectors = 20;
constexpr uint32_t fat_sectors = 3;
constexpr uint32_t fat_count = 2;
constexpr uint32_t root_entries = 96;
constexpr uint32_t sector_size = rx50_geometry::sector_bytes;
constexpr uint32_t total_sectors = rx50_geometry::sectors_per_track * rx50_geometry::tracks;

stated_parameters rainbow_parameters(uint8_t media) {
    stated_parameters p;
    p.bytes_per_sector = sector_size;
    p.sectors_per_cluster = 1;
    p.reserved_sectors = loader_sectors;
    p.fat_count = fat_count;
    p.root_entries = root_entries;
    p.total_sectors = total_sectors;
    p.fat_sectors = fat_sectors;
    p.media = media;
    return p;
}

// MS-DOS on the Rainbow gives its diskettes the media byte FAh, and some FCh.
bool begins_like_a_fat(const uint8_t* fat) {
    return (fat[0] == 0xFA || fat[0] == 0xFC) && fat[1] == 0xFF && fat[2] == 0xFF;
}

bool is_rx50_disk(const sector_device& disk) {
    return disk.sector_size() == sector_size && disk.sector_count() == total_sectors;
}

// The FAT copies as sectors lie in one order. The first FAT sector lies at the same place in
// both orders, but the second copy's first sector does not: read in the wrong order it is a
// sector of the root directory, which never begins like a FAT.
struct fats_in_order {
    bool read = false;
    bool second_begins = false; // like the first copy, with a media byte and FFh FFh
    bool equal = false;
    uint8_t media = 0;
};

fats_in_order read_fats(sector_device& geometry) {
    std::vector<uint8_t> copies[fat_count];
    for (uint32_t copy = 0; copy < fat_count; ++copy) {
        copies[copy].resize(fat_sectors * sector_size);
        if (!geometry.read(loader_sectors + copy * fat_sectors, fat_sectors, copies[copy].data()))
            return {};
    }
    fats_in_order fats;
    fats.read = true;
    fats.media = copies[0][0];
    fats.second_begins = begins_like_a_fat(copies[0].data()) && copies[1][0] == copies[0][0] &&
                         begins_like_a_fat(copies[1].data());
    fats.equal = copies[1] == copies[0];
    return fats;
}

// The order is the one where the second copy begins where it should; where both orders have it
// begin so, the one where the copies are equal. Copies that differ where only one order fits
// are the first copy's to tell, as MS-DOS reads it.
layout_match volume_in_either_order(sector_device& disk, const char* no_fat) {
    auto physical = std::make_unique<rx50_geometry>(disk);
    auto logical = std::make_unique<linear_geometry>(disk, 0, total_sectors, sector_size);
    fats_in_order in_physical = read_fats(*physical);
    fats_in_order in_logical = read_fats(*logical);
    if (!in_physical.read || !in_logical.read)
        return layout_match::refused("cannot read the FATs of the DEC Rainbow diskette image");
    uint8_t first[sector_size];
    if (!disk.read(loader_sectors, 1, first) || !begins_like_a_fat(first))
        return layout_match::refused(no_fat);
    bool physical_fits = in_physical.second_begins;
    bool logical_fits = in_logical.second_begins;
    if (physical_fits && logical_fits) {
        if (in_physical.equal && in_logical.equal)
            return layout_match::refused(
                "the sector order of the DEC Rainbow diskette image cannot be told: its FATs "
                "read alike in physical and in logical order");
        physical_fits = in_physical.equal;
        logical_fits = in_logical.equal;
    }
    if (physical_fits == logical_fits)
        return layout_match::refused(
            "the FAT copies of the DEC Rainbow diskette image differ, and its sector order "
            "cannot be told from them");
    if (physical_fits)
        return layout_match::found(std::move(physical), rainbow_parameters(in_physical.media));
    return layout_match::found(std::move(logical), rainbow_parameters(in_logical.media));
}

} // namespace

layout_match rainbow_volume(sector_device& disk) {
    if (disk.sector_size() != sector_size)
        return layout_match{};
    if (disk.sector_count() != total_sectors) {
        uint8_t fat[sector_size];
        if (disk.sector_count() <= loader_sectors || !disk.read(loader_sectors, 1, fat) ||
            !begins_like_a_fat(fat))
            return layout_match{};
        return layout_match::refused(
            "no FAT volume: no usable parameter block, and a DEC Rainbow diskette image has " +
            std::to_string(uint64_t{total_sectors} * sector_size) + " bytes, not " +
            std::to_string(uint64_t{disk.sector_count()} * sector_size));
    }
    return volume_in_either_order(
        disk, "no FAT volume: no usable parameter block, and no MS-DOS FAT where a DEC Rainbow "
              "diskette keeps one, in either sector order");
}

layout_match stated_rainbow_volume(sector_device& disk, const stated_parameters& stated) {
    stated_parameters rainbow = rainbow_parameters(stated.media);
    bool states_layout =
        stated.bytes_per_sector == rainbow.bytes_per_sector &&
        stated.sectors_per_cluster == rainbow.sectors_per_cluster &&
        stated.reserved_sectors == rainbow.reserved_sectors &&
        stated.fat_count == rainbow.fat_count && stated.root_entries == rainbow.root_entries &&
        stated.total_sectors == rainbow.total_sectors && stated.fat_sectors == rainbow.fat_sectors;
    if (!states_layout || !is_rx50_disk(disk))
        return layout_match{};
    return volume_in_either_order(
        disk, "no FAT volume: the parameter block states a DEC Rainbow diskette, and no MS-DOS "
              "FAT lies where one keeps it, in either sector order");
}

} // namespace disks
