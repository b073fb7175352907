#include "fat/rainbow_layout.h"

#include <vector>

#include "fat/geometry.h"

namespace fat {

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

bool begins_like_a_fat(const uint8_t* fat) {
    return fat[0] >= 0xF0 && fat[1] == 0xFF && fat[2] == 0xFF;
}

// Whether, with sectors where `geometry` puts them, both FAT copies begin with a media byte
// and FFh FFh and hold the same bytes. The first FAT sector lies at the same place in both
// orders, but the second copy's first sector does not: read in the wrong order it is a sector
// of the root directory, which never begins like a FAT.
bool fats_fit(sector_device& geometry, uint8_t& media) {
    std::vector<uint8_t> copies[fat_count];
    for (uint32_t copy = 0; copy < fat_count; ++copy) {
        copies[copy].resize(fat_sectors * sector_size);
        if (!geometry.read(loader_sectors + copy * fat_sectors, fat_sectors, copies[copy].data()))
            return false;
    }
    media = copies[0][0];
    return begins_like_a_fat(copies[0].data()) && copies[1] == copies[0];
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
    auto physical = std::make_unique<rx50_geometry>(disk);
    auto logical = std::make_unique<linear_geometry>(disk, 0, total_sectors, sector_size);
    uint8_t physical_media = 0;
    uint8_t logical_media = 0;
    bool in_physical = fats_fit(*physical, physical_media);
    bool in_logical = fats_fit(*logical, logical_media);
    if (in_physical && in_logical)
        return layout_match::refused(
            "the sector order of the DEC Rainbow diskette image cannot be told: its FATs read "
            "alike in physical and in logical order");
    if (in_physical)
        return layout_match::found(std::move(physical), rainbow_parameters(physical_media));
    if (in_logical)
        return layout_match::found(std::move(logical), rainbow_parameters(logical_media));
    return layout_match::refused(
        "no FAT volume: no usable parameter block, and no MS-DOS FAT where a DEC Rainbow "
        "diskette keeps one, in either sector order");
}

} // namespace fat
