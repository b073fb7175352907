// The temp file as salvage reads it, always as binary data: block n at n * 1024, block 0 the
// header block, whose words 1 to 511 list the data blocks in the order of the text up to the
// first 0 word; a data block's text is the bytes in front of its first NUL.
#pragma once

#include <cstdint>

#include "buffers.h"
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

// What a copy of the text met on the way: the first refusal of a position or read (dos_ok
// when there was none), and the lowest-numbered listed block that did not arrive in full
// though MS-DOS refused nothing (0 when every one did): the temp file ends before it.
struct copy_report {
    dos_error first_refusal;
    uint16_t first_missing_block;
};

// Writes the text of the temp file whose header block is in the header buffer to `output`, one
// block at a time through the block buffer. A block that cannot be read in full contributes
// what did arrive, and the copy goes on regardless: the report tells a caller whether the
// text is whole.
copy_report copy_blocks(uint16_t temp_file, text_stream& output);
