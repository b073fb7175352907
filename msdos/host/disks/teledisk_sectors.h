// The sectors of a TeleDisk .TD0 file without advanced compression, walked from its bytes: where
// each sector's header lies, the ID it states, the check it keeps of its data (the low byte of
// CRC-16 with polynomial A097h), and whether the data hold to that check. LibDsk reads the
// sectors without looking at the check, and writes a fresh one for each sector.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace disks {

struct teledisk_sector {
    size_t header_at; // its six bytes: cylinder, head, ID, size code, flags, check
    uint8_t track_cylinder;
    uint8_t track_head;
    uint8_t cylinder; // as its ID states them
    uint8_t head;
    uint8_t id;
    uint8_t check;      // as the file keeps it
    bool judged;        // data, not marked as read with an error, that expand to the sector size
    uint8_t data_check; // judged: the check of the data
};

struct teledisk_file {
    std::vector<teledisk_sector> sectors;
    size_t end = 0; // just past the record that ends the tracks
};

// The file's sectors and where its tracks end; false for bytes that are no TeleDisk file with
// the signature "TD", or that do not hold together as one.
bool walk_teledisk(const std::string& file, teledisk_file& walked);

// The sectors of `walked` whose data do not hold to their check: none when right checks other
// than zero do not outnumber wrong ones, since a file written by a program that keeps no checks
// has none right, but for sectors of zeros where it writes zero.
std::vector<teledisk_sector> wrong_checks(const teledisk_file& walked);

// The TeleDisk file `written`, with the sector of each ID in `wrong` given its check again;
// false when it holds no such sector.
bool restore_checks(std::string& written, const std::vector<teledisk_sector>& wrong);

} // namespace disks
