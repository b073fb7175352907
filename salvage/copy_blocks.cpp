#include "byte_search.h"
#include "temp_file.h"

dos_error copy_blocks(uint16_t temp_file, text_stream& output) {
    dos_error first_refusal = dos_ok;
    for (int i = 1; i < header_words && header_word(i) != 0; ++i) {
        block_read block = read_block_at(temp_file, header_word(i), block_buffer);
        if (first_refusal == dos_ok)
            first_refusal = block.error;
        // Only bytes of this read count: a short block never shows what an earlier one left.
        put_bytes(output, block_buffer.bytes, find_byte(block_buffer.bytes, block.count, '\0'));
    }
    return first_refusal;
}
