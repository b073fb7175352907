/*
 * Cuts a raw image into tracks and serialises tracks into one file held in a string. imd_tracks_of
 * makes every record normal; a caller can alter the sectors before imd_file writes them in the
 * order it finds them. Sizes that do not match throw.
 */
#include "imd_writer.h"

#include <stdexcept>

namespace {

// The code is the number of doublings from 128: 512 is 128 << 2 and gives 2. Powers of two from
// 128 to 8192 have a code.
uint8_t size_code(uint32_t size) {
    for (uint8_t code = 0; code <= 6; ++code) {
        if (128u << code == size)
            return code;
    }
    throw std::runtime_error("no IMD size code for sectors of " + std::to_string(size));
}

// Needs at least one byte; imd_file has by then matched the length to a sector size that size_code
// accepted, so it is never zero.
bool all_alike(const std::string& bytes) {
    return bytes.find_first_not_of(bytes[0]) == std::string::npos;
}

} // namespace

std::string imd_file(const std::string& comment, const std::vector<imd_track>& tracks) {
    std::string file = "IMD 1.18: 24/12/2025 12:00:00\r\n" + comment + '\x1A';
    for (const imd_track& t : tracks) {
        file += static_cast<char>(t.mode);
        file += static_cast<char>(t.cylinder);
        file += static_cast<char>(t.head);
        file += static_cast<char>(t.sectors.size());
        file += static_cast<char>(size_code(t.sector_size));
        // The IDs form a block ahead of all the data, so this loop and the next must visit the
        // sectors in the same order.
        for (const imd_sector& s : t.sectors)
            file += static_cast<char>(s.id);
        for (const imd_sector& s : t.sectors) {
            if (s.record == imd_record::unavailable) {
                // The record byte stands alone: no data follows, and any bytes the sector holds
                // are ignored.
                file += '\0';
                continue;
            }
            if (s.bytes.size() != t.sector_size)
                throw std::runtime_error("a sector's bytes are not its track's sector size");
            // Records 2 and 6 are 1 and 5 compressed: one byte that fills the sector.
            bool compressed = all_alike(s.bytes);
            // A data_error sector of 512 equal bytes becomes record 6 and a single byte; with
            // mixed bytes it is record 5 and all 512.
            file += static_cast<char>(static_cast<uint8_t>(s.record) + (compressed ? 1 : 0));
            file += compressed ? s.bytes.substr(0, 1) : s.bytes;
        }
    }
    return file;
}

std::vector<imd_track> imd_tracks_of(const std::string& raw, uint32_t cylinders, uint32_t heads,
                                     uint32_t sectors_per_track, uint32_t sector_size,
                                     const std::vector<uint8_t>& map) {
    if (raw.size() != size_t{cylinders} * heads * sectors_per_track * sector_size)
        throw std::runtime_error("the raw image does not have the geometry's size");
    // Only the count is compared; the IDs themselves must be 1 to sectors_per_track, each once,
    // for a track to be whole.
    if (map.size() != sectors_per_track)
        throw std::runtime_error("the sector map does not name every sector of a track");
    std::vector<imd_track> tracks;
    for (uint32_t c = 0; c < cylinders; ++c) {
        for (uint32_t h = 0; h < heads; ++h) {
            imd_track t;
            t.cylinder = static_cast<uint8_t>(c);
            t.head = static_cast<uint8_t>(h);
            t.sector_size = sector_size;
            // Heads vary faster than cylinders: with 2 heads and 9 sectors of 512 bytes, cylinder
            // 1, head 0 starts at 2 * 9 * 512 = 9216.
            size_t track_start = (size_t{c} * heads + h) * sectors_per_track * sector_size;
            for (uint8_t id : map) {
                // The ID picks the data and the map only its place on the track: ID 3 comes from
                // offset 1024 wherever it lies.
                size_t at = track_start + size_t{id - 1u} * sector_size;
                t.sectors.push_back({id, imd_record::normal, raw.substr(at, sector_size)});
            }
            tracks.push_back(std::move(t));
        }
    }
    return tracks;
}
