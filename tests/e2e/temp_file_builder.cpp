/*
 * Builds a temp file from a header block and numbered data blocks. The setters change the header
 * or a map of blocks and return the builder for chaining; a later call overwrites the same words
 * or block. Only bytes() and write_sparse() lay the parts out, each block at its number times
 * 1024, and both end the file where file_size() says.
 */
#include "temp_file_builder.h"

#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace {

constexpr uint64_t block_size = 1024;

// Stores the word low byte first: 0x0102 at index 3 puts 02 in byte 6 and 01 in byte 7. at()
// throws for an index past 511, the header's last word.
void put_word(std::string& header, size_t index, uint16_t word) {
    header.at(2 * index) = static_cast<char>(word & 0xFF);
    header.at(2 * index + 1) = static_cast<char>(word >> 8);
}

void write_at(int fd, uint64_t offset, const std::string& bytes) {
    if (pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)) !=
        static_cast<ssize_t>(bytes.size()))
        throw std::runtime_error("cannot write a temp file");
}

} // namespace

temp_file_builder& temp_file_builder::word_zero(uint16_t word) {
    put_word(header_, 0, word);
    return *this;
}

temp_file_builder& temp_file_builder::table(const std::vector<uint16_t>& blocks) {
    words(blocks);
    // A table of 511 blocks fills words 1 to 511 and leaves no word for the 0.
    if (blocks.size() < 511)
        put_word(header_, blocks.size() + 1, 0);
    return *this;
}

temp_file_builder& temp_file_builder::words(const std::vector<uint16_t>& words) {
    for (size_t i = 0; i < words.size(); ++i)
        put_word(header_, i + 1, words[i]);
    return *this;
}

temp_file_builder& temp_file_builder::block(uint16_t number, const std::string& text) {
    // 1024 bytes of text would leave no room for the NUL.
    if (text.size() >= block_size)
        throw std::logic_error("a block with a NUL holds at most 1023 bytes of text");
    std::string bytes = text + '\0';
    while (bytes.size() < block_size)
        bytes += "FILLER\n";
    bytes.resize(block_size);
    return raw_block(number, bytes);
}

temp_file_builder& temp_file_builder::raw_block(uint16_t number, const std::string& bytes) {
    if (bytes.size() > block_size)
        throw std::logic_error("a block holds at most 1024 bytes");
    blocks_[number] = bytes + std::string(block_size - bytes.size(), '\0');
    return *this;
}

temp_file_builder& temp_file_builder::size(uint64_t size) {
    size_ = size;
    return *this;
}

uint64_t temp_file_builder::file_size() const {
    if (size_)
        return *size_;
    // The header counts even without blocks. With blocks 1 and 3 the end is (3 + 1) * 1024 = 4096.
    uint64_t end = block_size;
    for (const auto& [number, bytes] : blocks_)
        end = std::max(end, (number + 1) * block_size);
    return end;
}

std::string temp_file_builder::bytes() const {
    uint64_t size = file_size();
    // The header needs 1024 bytes even when the set size is smaller; the last resize cuts the
    // excess.
    std::string file(std::max(size, block_size), '\0');
    file.replace(0, block_size, header_);
    for (const auto& [number, bytes] : blocks_) {
        uint64_t at = number * block_size;
        if (file.size() < at + bytes.size())
            file.resize(at + bytes.size(), '\0');
        file.replace(at, bytes.size(), bytes);
    }
    file.resize(size);
    return file;
}

void temp_file_builder::write_sparse(const std::filesystem::path& path) const {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        throw std::runtime_error("cannot create " + path.string());
    write_at(fd, 0, header_);
    for (const auto& [number, bytes] : blocks_)
        write_at(fd, number * block_size, bytes);
    // Comes after the writes, so that a smaller size cuts blocks already written and a larger one
    // leaves a hole.
    bool sized = ftruncate(fd, static_cast<off_t>(file_size())) == 0;
    close(fd);
    if (!sized)
        throw std::runtime_error("cannot size " + path.string());
}

std::string text_without_nul(size_t count, char seed) {
    std::string text;
    for (size_t i = 0; text.size() < count; ++i) {
        // Indexes 60, 121 and so on give a line feed, so a full line has 60 characters between '!'
        // and '~'.
        if (i % 61 == 60)
            text += '\n';
        else
            text += static_cast<char>('!' + (seed + i) % 94);
    }
    return text;
}

// Text shorter than 2000 bytes makes substr throw; 2500 bytes give pieces of 1000, 1000 and 500.
std::string temp_file_in_three_blocks(const std::string& text) {
    return temp_file_builder()
        .table({2, 1, 3})
        .block(1, text.substr(1000, 1000))
        .block(2, text.substr(0, 1000))
        .block(3, text.substr(2000))
        .bytes();
}
