// TeleDisk's "advanced compression", for test containers: everything after a TD0 file's
// 12-byte header packed by LZSS with adaptive Huffman coding, as TeleDisk writes it and LibDsk
// reads it. Made here from the documented scheme, so that a container in the form most
// archived Rainbow disks take can be made from one that dsktrans writes.
#pragma once

#include <string>

// The TD0 file `plain` (signature "TD") with advanced compression: signature "td", the
// header's check recomputed, the rest compressed. Throws when `plain` is no TD0 file.
std::string with_advanced_compression(const std::string& plain);

// The check that TD0 files keep of their header and blocks: CRC-16 of polynomial A097h,
// starting from 0, most significant bit first.
uint16_t teledisk_crc(const std::string& bytes);
