#include "header_test.h"

#include "byte_runs.h"

namespace {

constexpr uint16_t table_room = 511;

// A real temp file holds about the blocks it lists; text and code give a few large numbers.
// (Its high byte is then at most 4, so that no table that passes is made of text bytes.)
constexpr uint32_t highest_allowed(uint32_t count) {
    static_assert(2 * 511 + 16 == highest_plausible_block);
    return 2 * count + 16;
}

} // namespace

// Besides printable bytes and line ends, what texts of the time hold: a form feed, a printer's
// escape sequences, ^Z. (A bell let one cluster of program files through.)
bool is_block_text_byte(unsigned char c) {
    return (c >= 0x20 && c != 0x7F) || c == '\t' || c == '\r' || c == '\n' || c == '\f' ||
           c == 0x1A || c == 0x1B;
}

long block_text_length(const char* block) {
    size_t length = find_byte(block, 1024, '\0');
    for (size_t b = 0; b < length; ++b)
        if (!is_block_text_byte(static_cast<unsigned char>(block[b])))
            return -1;
    return static_cast<long>(length);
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
    // Behind its end the header holds zeros, or numbers of blocks that a longer table listed
    // before: not the text, code or FFh bytes of a cluster that only begins like a table.
    for (size_t w = size_t{count} + 2; w < words && w <= table_room; ++w)
        if (table_word(header, w) > highest_plausible_block)
            return verdict;
    // Its numbers are distinct.
    block_set seen{};
    for (size_t w = 1; w <= count; ++w) {
        uint16_t number = table_word(header, w);
        if (seen.has(number))
            return verdict;
        seen.add(number);
    }
    verdict.state = table_state::plausible;
    return verdict;
}
