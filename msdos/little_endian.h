// Words as the 8086 keeps them in memory and on disk: the low byte first.
#pragma once

#include <cstdint>

inline uint16_t little_endian_word(const char* bytes) {
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[0]) | static_cast<uint8_t>(bytes[1])
                                                                      << 8);
}
