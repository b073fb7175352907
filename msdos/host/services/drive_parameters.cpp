// Function 32h: the drive parameter block, laid out as the version that function 30h reports
// lays it out, in MS-DOS's own memory. Every drive that is a disk has its block there, chained
// in the order of the letters to the next one, behind one block device's header.
#include <cstring>

#include "host/dos_memory.h"
#include "host/drives/drive.h"
#include "host/services/services.h"
#include "little_endian.h"

namespace {

constexpr uint16_t header_offset = 0x0000;
constexpr uint16_t first_block = 0x0020;
constexpr uint16_t block_room = 0x0060; // MS-DOS 2's block, with its current directory
constexpr uint16_t no_next_block = 0xFFFF;
constexpr uint16_t free_count_unknown = 0xFFFF;

uint16_t block_of(int letter) {
    return static_cast<uint16_t>(first_block + letter * block_room);
}

// The block's words hold what a FAT16 volume's numbers need; a wider one is not mounted.
void put_word(uint8_t* at, uint32_t value) {
    put_little_endian_word(at, static_cast<uint16_t>(value));
}

void put_far(uint8_t* at, uint16_t segment, uint16_t offset) {
    put_word(at, offset);
    put_word(at + 2, segment);
}

// MS-DOS 4.0 widened sectors per FAT to a word at 0Fh, moving every field after it by one.
void lay_out_block(uint8_t* b, int letter, uint8_t unit, const disk_parameters& p, uint16_t next) {
    std::memset(b, 0, block_room);
    b[0x00] = static_cast<uint8_t>(letter);
    b[0x01] = unit;
    put_word(b + 0x02, p.sector_size);
    b[0x04] = static_cast<uint8_t>(p.sectors_per_cluster - 1);
    b[0x05] = p.cluster_shift();
    put_word(b + 0x06, p.fat_start);
    b[0x08] = static_cast<uint8_t>(p.fat_count);
    put_word(b + 0x09, p.root_entries);
    put_word(b + 0x0B, p.data_start);
    put_word(b + 0x0D, p.cluster_count + 1);
    uint8_t major = settings().major_version;
    int shift = major >= 4 ? 1 : 0;
    if (major >= 4)
        put_word(b + 0x0F, p.fat_sectors);
    else
        b[0x0F] = static_cast<uint8_t>(p.fat_sectors); // a byte: what MS-DOS 3 could hold
    put_word(b + 0x10 + shift, p.root_start);
    put_far(b + 0x12 + shift, host_dos_segment, header_offset);
    b[0x16 + shift] = p.media;
    b[0x17 + shift] = 0x00; // accessed: the volume was read when it was mounted
    put_far(b + 0x18 + shift, next == no_next_block ? 0xFFFF : host_dos_segment, next);
    // MS-DOS 3 and later: where the search for a free cluster starts, and the free count,
    // which nothing here knows. MS-DOS 2 keeps the current directory's cluster and path there
    // instead: the root's, cluster 0 and an empty path.
    if (major >= 3)
        put_word(b + 0x1E + shift, free_count_unknown);
}

// The device header that every block names: a block device, the last of the chain, with one
// unit per drive that is a disk.
void lay_out_header(uint8_t units) {
    uint8_t* h = host_dos_memory(header_offset, 18);
    std::memset(h, 0, 18);
    put_far(h, 0xFFFF, 0xFFFF);
    h[0x0A] = units;
}

// Every block laid out anew, so that the chain a program follows is whole; false when `asked`
// is no disk.
bool lay_out_blocks(int asked) {
    disk_parameters parameters[26];
    bool is_disk[26];
    for (int letter = 0; letter < 26; ++letter) {
        drive* d = drive_of(static_cast<uint8_t>(letter));
        // The block's words cannot describe a FAT32 volume: MS-DOS 7.1 has none for it here.
        is_disk[letter] =
            d != nullptr && d->disk(parameters[letter]) && !parameters[letter].is_fat32();
    }
    if (!is_disk[asked])
        return false;
    uint8_t unit = 0;
    for (int letter = 0; letter < 26; ++letter) {
        if (!is_disk[letter])
            continue;
        uint16_t next = no_next_block;
        for (int later = letter + 1; later < 26 && next == no_next_block; ++later)
            if (is_disk[later])
                next = block_of(later);
        lay_out_block(host_dos_memory(block_of(letter), block_room), letter, unit++,
                      parameters[letter], next);
    }
    lay_out_header(unit);
    return true;
}

} // namespace

// DL names the drive, 0 the current one and 1 for A. AL 00h and DS:BX the block; AL FFh for
// no such drive, for a folder, which MS-DOS would answer as it answers a network drive, and for
// a FAT32 drive, which only function 7302h describes.
dos_error service_get_drive_parameters(dos_registers& r) {
    uint8_t asked = low_byte(r.dx);
    int letter = asked == 0 ? settings().current_drive : asked - 1;
    if (letter >= 26 || !lay_out_blocks(letter)) {
        r.ax = make_word(high_byte(r.ax), 0xFF);
        return dos_ok;
    }
    r.ax = make_word(high_byte(r.ax), 0x00);
    r.ds = host_dos_segment;
    r.bx = block_of(letter);
    return dos_ok;
}
