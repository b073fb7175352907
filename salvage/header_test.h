// Whether a cluster's first 1024 bytes are the header block of a temp file, told from text,
// program code, zeros and random bytes by the shape of the block table and by the blocks it
// lists. The rules and what they were measured on: doc/salvage.md.
#pragma once

#include <cstddef>
#include <cstdint>

// The rules on the block table alone, over the header's first `available` bytes (512 or 1024):
// a table that may yet pass when the rest of the block is read needs more.
enum class table_state { rejected, plausible, needs_more };
struct table_verdict {
    table_state state;
    uint16_t count;   // listed, when plausible
    uint16_t highest; // of the numbers listed
};
table_verdict test_table(const char* header, size_t available);

// Word `index` of a header block: for 1 to 511 a block table entry.
inline uint16_t table_word(const char* header, size_t index) {
    return static_cast<uint16_t>(static_cast<unsigned char>(header[2 * index]) |
                                 static_cast<unsigned char>(header[2 * index + 1]) << 8);
}

// A byte that the text of a temp file's data block may hold, in front of its first NUL.
bool is_block_text_byte(unsigned char c);

struct header_verdict {
    bool is_header;
    uint16_t found;  // listed blocks that the disk gave
    uint16_t listed; // the table's length
};

// The whole test on a header block of 1024 bytes whose blocks `read_block(number)` gives (1024
// bytes, or none where the place of the text holds no such block). Each found block's text is
// handed to `take(bytes, count)` on the way; a caller keeps what it took only from a header.
// The block text rule over one block: its bytes in front of its first NUL; gives their count,
// or none (-1) when one of them is no text byte.
long block_text_length(const char* block);

// A set of block numbers, as far as a plausible table lists them.
constexpr uint16_t highest_plausible_block = 2 * 511 + 16;
struct block_set {
    uint8_t bits[highest_plausible_block / 8 + 1];
    bool has(uint16_t n) const { return (bits[n >> 3] >> (n & 7) & 1) != 0; }
    void add(uint16_t n) { bits[n >> 3] = static_cast<uint8_t>(bits[n >> 3] | 1u << (n & 7)); }
};

// The whole test on a header block of 1024 bytes whose blocks `read_block(number)` gives (1024
// bytes, or none where the place of the text holds no such block). Each listed block's text is
// handed to `take(bytes, count)` on the way; a caller keeps what it took only from a header.
template <typename ReadBlock, typename Take>
header_verdict test_header(const char* header, ReadBlock&& read_block, Take&& take) {
    table_verdict table = test_table(header, 1024);
    header_verdict verdict{false, 0, table.count};
    if (table.state != table_state::plausible)
        return verdict;
    bool some_text = false;
    for (uint16_t i = 1; i <= table.count; ++i) {
        const char* block = read_block(table_word(header, i));
        if (block == nullptr)
            continue;
        ++verdict.found;
        // The blocks it lists hold text, as far as their first NUL, and at least one holds some.
        long length = block_text_length(block);
        if (length < 0)
            return verdict;
        some_text = some_text || length > 0;
        take(block, static_cast<size_t>(length));
    }
    verdict.is_header = some_text;
    return verdict;
}
