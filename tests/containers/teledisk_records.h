// The records of a TeleDisk .TD0 file without advanced compression, as TeleDisk's format lays
// them out, for tests that set or read a file's comment and its sectors' checks: a 12-byte
// header, a comment record when the header's byte 7 has its top bit, and tracks of sectors,
// each sector a 6-byte header (cylinder, head, ID, size code, flags, check) and its data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct teledisk_comment {
    std::string date; // six bytes: year from 1900, month from 0, day, hour, minute, second
    std::string text;
};

// `td0` with `comment` as its comment record, the checks of both records made again.
std::string with_teledisk_comment(const std::string& td0, const teledisk_comment& comment);
// The comment record of `td0`; throws when it has none.
teledisk_comment comment_of(const std::string& td0);

// Where the header of the sector with ID `id` on the track of `cylinder` and `head` lies;
// throws when there is none.
size_t teledisk_sector_header(const std::string& td0, uint8_t cylinder, uint8_t head, uint8_t id);
// The number of sectors whose data the file holds.
size_t teledisk_sectors_with_data(const std::string& td0);
// `td0` with the check of every sector that has data replaced by `check`.
std::string with_every_check(const std::string& td0, uint8_t check);
