// ImageDisk .IMD files written by the tests themselves, from the format ImageDisk's manual
// describes: an ASCII header line, a comment ended by 1Ah, then each track as its mode,
// cylinder, head, sector count and size code, its sector numbering map (the IDs in the order
// they lie on the track), and a data record for each sector. dsktrans writes the IDs of a
// track in order; these put them in any order, mark sectors missing or unreadable, and so make
// the containers that a real ImageDisk read of a diskette gives.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The kinds of sector data record that the tests use.
enum class imd_record : uint8_t {
    unavailable = 0, // the ID was found, its data could not be read
    normal = 1,      // the bytes; written compressed when they are all alike
    data_error = 5,  // the bytes as read, with a data CRC error
};

struct imd_sector {
    uint8_t id;
    imd_record record = imd_record::normal;
    std::string bytes; // the sector's size
};

struct imd_track {
    uint8_t mode = 5; // 250 kbps MFM: a double-density diskette in its own drive
    uint8_t cylinder = 0;
    uint8_t head = 0;
    uint32_t sector_size = 512;
    std::vector<imd_sector> sectors; // in their order on the track
};

std::string imd_file(const std::string& comment, const std::vector<imd_track>& tracks);

// The tracks of a raw image in the order dsktrans reads one (each track's sectors by ID, from
// 1, head by head, cylinder by cylinder), each track's sectors laid out in the order that
// `map` gives their IDs.
std::vector<imd_track> imd_tracks_of(const std::string& raw, uint32_t cylinders, uint32_t heads,
                                     uint32_t sectors_per_track, uint32_t sector_size,
                                     const std::vector<uint8_t>& map);
