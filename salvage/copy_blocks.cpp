#include "temp_file.h"

dos_error copy_blocks(uint16_t temp_file, text_stream& output) {
    dos_error first_refusal = dos_ok;
    for (int i = 1; i < header_words && header_word(i) != 0; ++i) {
        block_read block = read_block_at(temp_file, header_word(i), block_buffer);
        if (first_refusal == dos_ok)
            first_refusal = block.error;
        // Only bytes of this read count: a short block never shows what an earlier one left.
        uint16_t text = 0;
        while (text < block.count && block_buffer.bytes[text] != '\0')
            ++text;
        put_bytes(output, block_buffer.bytes, text);
    }
    return first_refusal;
}
