// Memory outside the program's own segment, such as the environment block that the program
// segment prefix names. A .COM program reaches it through FS, which nothing else uses.
#pragma once

#include <cstdint>

uint8_t far_byte(uint16_t segment, uint16_t offset);

inline uint16_t far_word(uint16_t segment, uint16_t offset) {
    return static_cast<uint16_t>(far_byte(segment, offset) |
                                 far_byte(segment, static_cast<uint16_t>(offset + 1)) << 8);
}
