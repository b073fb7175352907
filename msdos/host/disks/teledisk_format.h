// What the host reads of a TeleDisk file's own layout: its header, the comment record that may
// follow it, and the check the file keeps of its header, its comment and each sector's data.
#pragma once

#include <cstddef>
#include <cstdint>

namespace disks {

// The file's header: "TD" (or "td" with advanced compression), its flags at byte 7, the top one
// saying that a comment record follows, and its check of bytes 0 to 9 at byte 10.
constexpr size_t teledisk_header_size = 12;
constexpr size_t teledisk_flags_at = 7;
constexpr size_t teledisk_check_at = 10;
constexpr uint8_t teledisk_has_comment = 0x80;
// The comment record's own header: its check, the text's length, and the date.
constexpr size_t teledisk_comment_header_size = 10;

// CRC-16 with polynomial A097h, starting from zero.
inline uint16_t teledisk_crc(const uint8_t* bytes, size_t count) {
    uint16_t crc = 0;
    for (size_t i = 0; i < count; ++i) {
        crc ^= static_cast<uint16_t>(bytes[i] << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0xA097 : crc << 1);
    }
    return crc;
}

} // namespace disks
