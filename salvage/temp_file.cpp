#include "temp_file.h"

#include "byte_runs.h"
#include "dos_calls.h"
#include "little_endian.h"

block_read read_block(uint16_t handle, dos_buffer<block_size>& buffer) {
    block_read block{0, dos_ok};
    // A file gives a whole block in one read; a device or pipe may give it in pieces.
    while (block.count < block_size) {
        dos_result got = dos_read(handle, span_of(buffer, block.count));
        if (!got.ok()) {
            block.error = got.error;
            break;
        }
        if (got.value == 0)
            break;
        block.count = static_cast<uint16_t>(block.count + got.value);
    }
    return block;
}

block_read read_block_at(uint16_t handle, uint16_t number, dos_buffer<block_size>& buffer) {
    dos_result positioned = dos_seek(handle, static_cast<uint32_t>(number) * block_size);
    if (!positioned.ok())
        return block_read{0, positioned.error};
    return read_block(handle, buffer);
}

uint16_t header_word(int index) {
    return little_endian_word(header_buffer.bytes + 2 * index);
}

uint16_t highest_numbered_block() {
    uint16_t highest = 1;
    for (int i = 1; i < header_words && header_word(i) != 0; ++i)
        if (header_word(i) > highest)
            highest = header_word(i);
    return highest;
}

copy_report copy_blocks(uint16_t temp_file, text_stream& output) {
    copy_report report{dos_ok, 0};
    for (int i = 1; i < header_words && header_word(i) != 0; ++i) {
        uint16_t number = header_word(i);
        block_read block = read_block_at(temp_file, number, block_buffer);
        if (report.first_refusal == dos_ok)
            report.first_refusal = block.error;
        if (block.error == dos_ok && block.count < block_size &&
            (report.first_missing_block == 0 || number < report.first_missing_block))
            report.first_missing_block = number;
        // Only bytes of this read count: a short block never shows what an earlier one left.
        put_bytes(output, block_buffer.bytes, find_byte(block_buffer.bytes, block.count, '\0'));
    }
    return report;
}
