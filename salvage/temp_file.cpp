/*
 * Reads the temp file block by block through two shared buffers. The header block stays in
 * header_buffer, where header_word and the table loops look things up, so it must be read before
 * they run. Data blocks pass through block_buffer, each read replacing the one before.
 */
#include "temp_file.h"

#include "dos_calls.h"
#include "little_endian.h"

block_read read_block(uint16_t handle, dos_buffer<block_size>& buffer) {
    block_read block{0, dos_ok};
    // A file gives a whole block in one read; a device or pipe may give it in pieces.
    while (block.count < block_size) {
        dos_result got = dos_read(handle, span_of(buffer, block.count));
        if (!got.ok()) {
            // Bytes that arrived before the refusal stay counted, so a partial block and an error
            // can come back together.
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
    // Widened before multiplying: block 64 starts at 65536, which 16 bits cannot hold.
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

completeness read_header_and_last_block(uint16_t temp_file) {
    completeness c{read_block(temp_file, header_buffer), block_read{0, dos_ok}};
    if (c.header.count == block_size)
        c.last = read_block_at(temp_file, highest_numbered_block(), block_buffer);
    return c;
}

void note_block(copy_report& report, uint16_t number, block_read block) {
    if (report.first_refusal == dos_ok)
        report.first_refusal = block.error;
    // Table order need not be ascending, hence the comparison: if block 9 and then block 4 come up
    // short, 4 is kept.
    if (block.error == dos_ok && block.count < block_size &&
        (report.first_missing_block == 0 || number < report.first_missing_block))
        report.first_missing_block = number;
}

copy_report copy_blocks(uint16_t temp_file, text_stream& output) {
    return read_text(
        temp_file, [&output](const char* bytes, size_t count) { put_bytes(output, bytes, count); });
}
