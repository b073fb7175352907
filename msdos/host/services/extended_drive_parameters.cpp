// Function 7302h: the extended drive parameter block, which MS-DOS 7.1 brought with FAT32,
// laid out in the caller's buffer. It is served whatever version function 30h reports, as
// FAT32 drives are: the host's own extension, on every drive that is a disk.
#include <cstring>

#include "host/drives/drive.h"
#include "host/services/services.h"
#include "little_endian.h"

namespace {

// A word ahead of the block gives the length of what follows it, the block's 61 bytes.
constexpr uint16_t block_length = 0x3D;
constexpr uint16_t buffer_length = 2 + block_length;
// What MS-DOS 7.1 answers a buffer shorter than the block: bad request structure length.
constexpr dos_error bad_length = static_cast<dos_error>(0x0018);
constexpr uint16_t none = 0xFFFF;

void put_word(uint8_t* at, uint32_t value) {
    put_little_endian_word(at, static_cast<uint16_t>(value));
}

// A word that FAT32 widened holds its number where the number fits, as on FAT12 and FAT16;
// on FAT32 the doubleword behind the DOS 4 block is the number, and the word 0.
uint32_t narrow(const disk_parameters& p, uint32_t value) {
    return p.is_fat32() ? 0 : value;
}

// The DOS 4 block first, but that its accessed byte became the block's flags; the device
// driver's address and the next block's are 0000:0000, as MS-DOS gives them to a caller that
// does not know its undocumented signature. Nothing here counts free clusters.
void lay_out_block(uint8_t* b, int letter, const disk_parameters& p) {
    std::memset(b, 0, block_length);
    b[0x00] = static_cast<uint8_t>(letter);
    b[0x01] = 0x00;
    put_word(b + 0x02, p.sector_size);
    b[0x04] = static_cast<uint8_t>(p.sectors_per_cluster - 1);
    b[0x05] = p.cluster_shift();
    put_word(b + 0x06, p.fat_start);
    b[0x08] = static_cast<uint8_t>(p.fat_count);
    put_word(b + 0x09, p.root_entries);
    put_word(b + 0x0B, narrow(p, p.data_start));
    put_word(b + 0x0D, narrow(p, p.cluster_count + 1));
    put_word(b + 0x0F, narrow(p, p.fat_sectors));
    put_word(b + 0x11, narrow(p, p.root_start));
    b[0x17] = p.media;
    put_word(b + 0x1F, none); // free clusters, a doubleword: unknown
    put_word(b + 0x21, none);
    put_word(b + 0x23, p.mirrored ? 0 : 0x80 | (p.active_fat & 0x0F));
    put_word(b + 0x25, p.fsinfo_sector != 0 ? p.fsinfo_sector : none);
    put_word(b + 0x27, p.backup_boot_sector != 0 ? p.backup_boot_sector : none);
    put_little_endian_long(b + 0x29, p.data_start);
    put_little_endian_long(b + 0x2D, p.cluster_count + 1);
    put_little_endian_long(b + 0x31, p.fat_sectors);
    put_little_endian_long(b + 0x35, p.root_cluster);
    put_little_endian_long(b + 0x39, 0xFFFFFFFF); // where to look for a free cluster: unknown
}

} // namespace

// DL names the drive, 0 the current one and 1 for A; ES:DI the buffer and CX its length. A
// letter with no disk behind it (none, or a folder) is an invalid drive.
dos_error service_get_extended_drive_parameters(dos_registers& r) {
    uint8_t asked = low_byte(r.dx);
    int letter = asked == 0 ? settings().current_drive : asked - 1;
    if (r.cx < buffer_length)
        return bad_length;
    drive* d = letter < 26 ? drive_of(static_cast<uint8_t>(letter)) : nullptr;
    disk_parameters p{};
    if (d == nullptr || !d->disk(p))
        return dos_invalid_drive;
    auto* buffer = reinterpret_cast<uint8_t*>(
        request_far_bytes("function 7302h", "the buffer at ES:DI", r.es, r.di, buffer_length));
    put_word(buffer, block_length);
    lay_out_block(buffer + 2, letter, p);
    return dos_ok;
}
