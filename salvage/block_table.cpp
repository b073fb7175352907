/*
 * Reads the block list in header_buffer, which must be filled first; a zero word ends the list.
 */
#include "little_endian.h"
#include "temp_file.h"

uint16_t header_word(int index) {
    return little_endian_word(header_buffer.bytes + 2 * index);
}

uint16_t highest_numbered_block() {
    // An empty list gives 1.
    uint16_t highest = 1;
    for (int i = 1; i < header_words && header_word(i) != 0; ++i)
        if (header_word(i) > highest)
            highest = header_word(i);
    return highest;
}
