/*
 * Rebuilds the text in two steps: the header block gives an ordered table of block numbers, then
 * the listed blocks are cut at their first NUL, joined and given DOS line ends. Block n starts at
 * byte n * 1024, the header being block 0.
 */
#include "expected_text.h"

#include <cstdint>
#include <vector>

namespace {

constexpr size_t block = 1024;

// Words 1 to 511 of the header block up to the first 0: the block numbers in text order.
std::vector<uint32_t> block_table(const std::string& header) {
    std::vector<uint32_t> table;
    for (size_t at = 2; at + 1 < block; at += 2) {
        uint32_t number = static_cast<unsigned char>(header[at]) |
                          static_cast<uint32_t>(static_cast<unsigned char>(header[at + 1])) << 8;
        if (number == 0)
            break;
        table.push_back(number);
    }
    return table;
}

} // namespace

expected_text expect_text(const std::string& temp_file) {
    expected_text expected;
    if (temp_file.size() < block)
        return expected;
    expected.has_header = true;

    std::vector<uint32_t> table = block_table(temp_file.substr(0, block));
    uint32_t highest = 1;
    for (uint32_t number : table)
        highest = number > highest ? number : highest;
    // Block 5 needs 6 * 1024 = 6144 bytes; an empty table still asks for 2048, as `highest` starts
    // at 1.
    expected.complete = temp_file.size() >= (highest + 1) * block;
    expected.lists_no_block = table.empty();
    // 0 can stand for "none missing yet" because the table stops at the first 0 and so never holds
    // one.
    for (uint32_t number : table)
        if (temp_file.size() < (number + 1) * block &&
            (expected.first_missing_block == 0 || number < expected.first_missing_block))
            expected.first_missing_block = number;

    std::string text;
    for (uint32_t number : table) {
        size_t start = number * block;
        // substr throws when it starts past the end of the string, so such a block is skipped
        // first.
        if (start >= temp_file.size())
            continue;
        std::string bytes = temp_file.substr(start, block);
        text += bytes.substr(0, bytes.find('\0'));
    }
    for (char c : text) {
        if (c == '\n')
            expected.text += '\r';
        expected.text += c;
    }
    return expected;
}
