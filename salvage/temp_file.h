// The temp file as salvage reads it, always as binary data: block n at n * 1024, block 0 the
// header block, whose words 1 to 511 list the data blocks in the order of the text up to the
// first 0 word; a data block's text is the bytes in front of its first NUL.
#pragma once

#include <cstdint>

#include "buffers.h"
#include "byte_runs.h"
#include "dos_error.h"
#include "text_stream.h"

struct block_read {
    uint16_t count;  // bytes that arrived
    dos_error error; // a refusal by MS-DOS; dos_ok when the input merely ended
};

// Fills `buffer` from the handle's current position. It comes back short only at the end of
// the input or when MS-DOS refuses a read.
block_read read_block(uint16_t handle, dos_buffer<block_size>& buffer);

// Positions the handle at block `number` and reads it.
block_read read_block_at(uint16_t handle, uint16_t number, dos_buffer<block_size>& buffer);

// Word `index` of the header buffer: for 1 to 511 a block table entry, the first 0 ending the
// table. Word 0 is the editor's own.
constexpr int header_words = block_size / 2;
uint16_t header_word(int index);

// The largest of 1 and the block numbers that the header buffer's block table lists.
uint16_t highest_numbered_block();

// The check a recovery makes before it writes anything: the header block read into the header
// buffer from the handle's current position (the start of a file just opened), then the
// highest-numbered block that its table lists into the block buffer. The temp file is complete
// when both arrive in full. After a header that fell short the last block is not read.
struct completeness {
    block_read header;
    block_read last; // none read: count 0, dos_ok
    bool complete() const { return header.count == block_size && last.count == block_size; }
    dos_error first_refusal() const { return header.error != dos_ok ? header.error : last.error; }
};
completeness read_header_and_last_block(uint16_t temp_file);

// What a pass over the text met on the way: the first refusal of a position or read (dos_ok
// when there was none), and the lowest-numbered listed block that did not arrive in full
// though MS-DOS refused nothing (0 when every one did): the temp file ends before it.
struct copy_report {
    dos_error first_refusal;
    uint16_t first_missing_block;
};
void note_block(copy_report& report, uint16_t number, block_read block);

// Hands `take` the text of the temp file whose header block is in the header buffer, block by
// block in table order through the block buffer: (bytes, count), the bytes in front of the
// block's first NUL. A block that cannot be read in full gives what did arrive, and the pass
// goes on regardless: the report tells a caller whether the text is whole.
template <typename Take> copy_report read_text(uint16_t temp_file, Take&& take) {
    copy_report report{dos_ok, 0};
    for (int i = 1; i < header_words && header_word(i) != 0; ++i) {
        uint16_t number = header_word(i);
        block_read block = read_block_at(temp_file, number, block_buffer);
        note_block(report, number, block);
        // Only bytes of this read count: a short block never shows what an earlier one left.
        take(block_buffer.bytes, find_byte(block_buffer.bytes, block.count, '\0'));
    }
    return report;
}

// Writes the text to `output` (read_text).
copy_report copy_blocks(uint16_t temp_file, text_stream& output);
