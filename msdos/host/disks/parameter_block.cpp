/*
 * Decodes a boot sector's parameter block from fixed little-endian offsets and checks nothing, so
 * a sector of garbage yields garbage numbers.
 */
#include "disks/parameter_block.h"

#include <algorithm>

#include "little_endian.h"

namespace disks {

stated_parameters parameters_of_boot_sector(const uint8_t* sector) {
    stated_parameters p;
    // Reads 512 bytes whatever the sector size, so the caller's buffer must hold that many.
    std::copy_n(sector, sizeof p.boot_sector, p.boot_sector);
    p.bytes_per_sector = little_endian_word(sector + 0x0B);
    p.sectors_per_cluster = sector[0x0D];
    p.reserved_sectors = little_endian_word(sector + 0x0E);
    p.fat_count = sector[0x10];
    p.root_entries = little_endian_word(sector + 0x11);
    p.total_sectors = little_endian_word(sector + 0x13);
    // A word ends at 65535: a volume of 70000 sectors states 0 there and its count in the long
    // word.
    if (p.total_sectors == 0)
        p.total_sectors = little_endian_long(sector + 0x20);
    p.media = sector[0x15];
    p.fat_sectors = little_endian_word(sector + 0x16);
    if (p.fat_sectors == 0) {
        // From 24h on, FAT12 and FAT16 sectors hold other data, so for them these fields stay
        // zero.
        p.fat32_block = true;
        p.fat_sectors = little_endian_long(sector + 0x24);
        p.extended_flags = little_endian_word(sector + 0x28);
        p.fs_version = little_endian_word(sector + 0x2A);
        p.root_cluster = little_endian_long(sector + 0x2C);
        p.fsinfo_sector = little_endian_word(sector + 0x30);
        p.backup_boot_sector = little_endian_word(sector + 0x32);
    }
    return p;
}

} // namespace disks
