#include "fat/rainbow_layout.h"

#include <vector>

namespace fat {

namespace {

// Tracks 0 and 1 hold the loader; the FATs, the root directory and the data follow.
constexpr uint32_t loader_sectors = 20;
constexpr uint32_t fat_sectors = 3;
constexpr uint32_t fat_count = 2;
constexpr uint32_t root_entries = 96;
constexpr uint32_t sector_size = rx50_physical_geometry::sector_bytes;
constexpr uint32_t total_sectors = static_cast<uint32_t>(rx50_image_size / sector_size);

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

// Whether, with sectors where `where` puts them, both FAT copies begin with a media byte and
// FFh FFh and hold the same bytes. The first FAT sector lies at the same place in both orders,
// but the second copy's first sector does not: read in the wrong order it is a sector of the
// root directory, which never begins like a FAT.
bool fats_fit(const image_file& image, const geometry& where, uint8_t& media) {
    std::vector<uint8_t> copies[fat_count];
    for (uint32_t copy = 0; copy < fat_count; ++copy) {
        copies[copy].resize(fat_sectors * sector_size);
        for (uint32_t s = 0; s < fat_sectors; ++s) {
            uint64_t at = where.offset_of(loader_sectors + copy * fat_sectors + s);
            if (!image.read_at(at, copies[copy].data() + s * sector_size, sector_size))
                return false;
        }
    }
    media = copies[0][0];
    return begins_like_a_fat(copies[0].data()) && copies[1] == copies[0];
}

} // namespace

rainbow_match find_rainbow_volume(const image_file& image, volume_location& found,
                                  std::string& reason) {
    reason.clear();
    if (image.size() != rx50_image_size) {
        uint8_t fat[3];
        if (!image.read_at(uint64_t{loader_sectors} * sector_size, fat, sizeof fat) ||
            !begins_like_a_fat(fat))
            return rainbow_match::not_rainbow;
        reason = "no FAT volume: no usable parameter block, and a DEC Rainbow diskette image "
                 "has 409600 bytes, not " +
                 std::to_string(image.size());
        return rainbow_match::refused;
    }
    auto physical = std::make_unique<rx50_physical_geometry>();
    auto logical = std::make_unique<linear_geometry>(0, sector_size, total_sectors);
    uint8_t physical_media = 0;
    uint8_t logical_media = 0;
    bool in_physical = fats_fit(image, *physical, physical_media);
    bool in_logical = fats_fit(image, *logical, logical_media);
    if (in_physical && in_logical) {
        reason = "the sector order of the DEC Rainbow diskette image cannot be told: its FATs "
                 "read alike in physical and in logical order";
        return rainbow_match::refused;
    }
    if (!in_physical && !in_logical) {
        reason = "no FAT volume: no usable parameter block, and no MS-DOS FAT where a DEC "
                 "Rainbow diskette keeps one, in either sector order";
        return rainbow_match::refused;
    }
    if (in_physical) {
        found.sectors = std::move(physical);
        found.parameters = rainbow_parameters(physical_media);
    } else {
        found.sectors = std::move(logical);
        found.parameters = rainbow_parameters(logical_media);
    }
    return rainbow_match::found;
}

} // namespace fat
