// Words as the 8086 keeps them in memory and on disk: the low byte first.
#pragma once

#include <cstdint>

// Put together byte by byte, so neither the host's byte order nor the alignment of the pointer
// matters.
inline uint16_t little_endian_word(const uint8_t* bytes) {
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

inline uint16_t little_endian_word(const char* bytes) {
    return little_endian_word(reinterpret_cast<const uint8_t*>(bytes));
}

// Bytes 78 56 34 12 give 0x12345678. The high word is widened before the shift, since as an int it
// could run into the sign bit.
inline uint32_t little_endian_long(const uint8_t* bytes) {
    return little_endian_word(bytes) | uint32_t{little_endian_word(bytes + 2)} << 16;
}

inline void put_little_endian_word(uint8_t* bytes, uint16_t value) {
    bytes[0] = static_cast<uint8_t>(value);
    bytes[1] = static_cast<uint8_t>(value >> 8);
}

inline void put_little_endian_long(uint8_t* bytes, uint32_t value) {
    put_little_endian_word(bytes, static_cast<uint16_t>(value));
    put_little_endian_word(bytes + 2, static_cast<uint16_t>(value >> 16));
}
