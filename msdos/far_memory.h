// Memory outside the program's own segment: the environment block that the program segment
// prefix names, or a block that MS-DOS keeps in its own memory and hands out by a far address
// (the drive parameter block of function 32h). A .COM program reaches it through FS, which
// nothing else uses; on the host, only MS-DOS's own memory and the program's data segment are
// there, and any other address stops the program loudly.
#pragma once

#include <cstdint>

uint8_t far_byte(uint16_t segment, uint16_t offset);

inline uint16_t far_word(uint16_t segment, uint16_t offset) {
    return static_cast<uint16_t>(far_byte(segment, offset) |
                                 far_byte(segment, static_cast<uint16_t>(offset + 1)) << 8);
}
