#include "disks/cpm_directory.h"

#include <vector>

namespace disks {

namespace {

// A CP/M directory entry: unused (E5h), or a user number and a name of printable characters
// (their top bits are attributes), with an extent number below 32.
bool cpm_entry(const uint8_t* entry, bool& used) {
    used = entry[0] != 0xE5;
    if (!used)
        return true;
    if (entry[0] > 15 || (entry[12] & 0x1F) != entry[12])
        return false;
    for (int i = 1; i < 12; ++i) {
        uint8_t c = entry[i] & 0x7F;
        if (c < 0x20 || c > 0x7E)
            return false;
    }
    return true;
}

} // namespace

bool holds_cpm_directory(sector_device& disk, uint32_t sectors_per_track) {
    std::vector<uint8_t> at(disk.sector_size());
    for (uint32_t reserved = 1; reserved <= 4; ++reserved) {
        uint32_t sector = reserved * sectors_per_track;
        if (sector >= disk.sector_count() || !disk.read(sector, 1, at.data()))
            continue;
        bool any_used = false;
        bool all_entries = true;
        for (uint32_t e = 0; e + 32 <= disk.sector_size() && all_entries; e += 32) {
            bool used = false;
            all_entries = cpm_entry(at.data() + e, used);
            any_used = any_used || used;
        }
        if (all_entries && any_used)
            return true;
    }
    return false;
}

} // namespace disks
