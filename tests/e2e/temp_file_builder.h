// Temp files as the editor leaves them: a header block whose words 1 to 511 list data blocks,
// and 1024-byte data blocks at block number * 1024.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

class temp_file_builder {
  public:
    // Word 0 of the header block, which the editor keeps for itself.
    temp_file_builder& word_zero(uint16_t word);
    // The block table, in the order of the text; a 0 is written behind it when there is room.
    temp_file_builder& table(const std::vector<uint16_t>& blocks);
    // Header words written as they are, from word 1 on: no 0 is added behind them.
    temp_file_builder& words(const std::vector<uint16_t>& words);
    // A data block holding `text`, then a NUL, then filler that must never show.
    temp_file_builder& block(uint16_t number, const std::string& text);
    // A data block that begins with these bytes (at most 1024) and is zero behind them.
    temp_file_builder& raw_block(uint16_t number, const std::string& bytes);
    // Ends the file after `size` bytes, cutting what lies behind. Without it the file ends
    // with its last block.
    temp_file_builder& size(uint64_t size);

    std::string bytes() const;
    // The same file with holes where no block was written, for block numbers far out.
    void write_sparse(const std::filesystem::path& path) const;

  private:
    uint64_t file_size() const;

    std::string header_ = std::string(1024, '\0');
    std::map<uint32_t, std::string> blocks_;
    std::optional<uint64_t> size_;
};

// A temp file of `text` in three blocks that its table lists out of block order: block 2 holds
// its first 1000 bytes, block 1 the next 1000, block 3 the rest (at most 1023).
std::string temp_file_in_three_blocks(const std::string& text);

// `count` bytes of printable text with a line feed now and then, different for each `seed`.
std::string text_without_nul(size_t count, char seed);
