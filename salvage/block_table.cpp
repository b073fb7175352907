#include "temp_file.h"

uint16_t header_word(int index) {
    const char* at = header_buffer.bytes + 2 * index;
    return static_cast<uint16_t>(static_cast<uint8_t>(at[0]) | static_cast<uint8_t>(at[1]) << 8);
}

uint16_t highest_numbered_block() {
    uint16_t highest = 1;
    for (int i = 1; i < header_words && header_word(i) != 0; ++i)
        if (header_word(i) > highest)
            highest = header_word(i);
    return highest;
}
