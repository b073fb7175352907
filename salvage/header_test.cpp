#include "header_test.h"

namespace {

constexpr uint16_t table_room = 511;

// A real temp file holds about the blocks it lists; text and code give a few large numbers.
constexpr uint32_t highest_allowed(uint32_t count) {
    return 2 * count + 16;
}

bool is_table_text_byte(unsigned char c) {
    return (c >= 0x20 && c < 0x7F) || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

bool is_block_text_byte(unsigned char c) {
    return (c >= 0x20 && c != 0x7F) || c == '\t' || c == '\r' || c == '\n' || c == '\f' ||
           c == 0x1A;
}

table_verdict test_table(const char* header, size_t available) {
    table_verdict verdict{table_state::rejected, 0, 0};
    size_t words = available / 2;
    size_t i = 1;
    for (; i < words && i <= table_room; ++i) {
        uint16_t number = table_word(header, i);
        if (number == 0)
            break;
        // No table of any length lists a number this high.
        if (number > highest_allowed(table_room))
            return verdict;
        if (number > verdict.highest)
            verdict.highest = number;
    }
    if (i == words && i <= table_room) {
        verdict.state = table_state::needs_more;
        return verdict;
    }
    uint16_t count = static_cast<uint16_t>(i - 1);
    verdict.count = count;
    // The table is not empty (word 0 is the editor's own and never read).
    if (count == 0 || verdict.highest > highest_allowed(count))
        return verdict;
    // A table of ASCII pairs is text.
    bool all_text = true;
    for (size_t b = 2; b < 2 + 2 * size_t{count} && all_text; ++b)
        all_text = is_table_text_byte(static_cast<unsigned char>(header[b]));
    if (all_text)
        return verdict;
    // Its numbers are distinct.
    uint8_t seen[(highest_allowed(table_room) + 8) / 8] = {};
    for (size_t w = 1; w <= count; ++w) {
        uint16_t number = table_word(header, w);
        uint8_t mask = static_cast<uint8_t>(1u << (number & 7));
        if ((seen[number >> 3] & mask) != 0)
            return verdict;
        seen[number >> 3] = static_cast<uint8_t>(seen[number >> 3] | mask);
    }
    verdict.state = table_state::plausible;
    return verdict;
}
