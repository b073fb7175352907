// The check that a TeleDisk file keeps of its header, its comment and each sector's data:
// CRC-16 with polynomial A097h, starting from zero.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fat {

inline uint16_t teledisk_crc(const uint8_t* bytes, size_t count) {
    uint16_t crc = 0;
    for (size_t i = 0; i < count; ++i) {
        crc ^= static_cast<uint16_t>(bytes[i] << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0xA097 : crc << 1);
    }
    return crc;
}

} // namespace fat
