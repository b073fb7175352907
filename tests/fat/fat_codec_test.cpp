// The FAT entry of each width, encoded and decoded on a table of known bytes: the bytes an entry
// owns change and no other, and the marks that end a chain or tell a bad cluster.
#include <gtest/gtest.h>

#include <vector>

#include "fat/fat_codec.h"

namespace {

constexpr uint8_t filler = 0xA5; // every byte of the table before the write

struct entry_case {
    const char* name;
    const fat::fat_codec& codec;
    uint32_t cluster;
    uint32_t value;
    size_t first_byte;
    std::vector<uint8_t> written; // the table's bytes from first_byte after the write
    uint32_t read_back;
};

std::vector<uint8_t> table_after(const entry_case& c) {
    std::vector<uint8_t> table(32, filler);
    c.codec.write(table.data(), c.cluster, c.value);
    return table;
}

TEST(fat_codec, an_entry_changes_its_own_bits_alone) {
    const entry_case cases[] = {
        // An even cluster's 12 bits: its first byte and the low half of the next.
        {"12 even", fat::fat12_codec, 2, 0x123, 3, {0x23, 0xA1}, 0x123},
        // An odd one's: the high half of its first byte and the next.
        {"12 odd", fat::fat12_codec, 3, 0x123, 4, {0x35, 0x12}, 0x123},
        {"12 past the mask", fat::fat12_codec, 3, 0xF123, 4, {0x35, 0x12}, 0x123},
        {"12 end of chain even", fat::fat12_codec, 4, 0xFFF, 6, {0xFF, 0xAF}, 0xFFF},
        {"12 end of chain odd", fat::fat12_codec, 5, 0xFFF, 7, {0xF5, 0xFF}, 0xFFF},
        {"12 free", fat::fat12_codec, 5, 0, 7, {0x05, 0x00}, 0},
        {"16", fat::fat16_codec, 3, 0x1234, 6, {0x34, 0x12}, 0x1234},
        {"16 end of chain", fat::fat16_codec, 2, 0xFFFF, 4, {0xFF, 0xFF}, 0xFFFF},
        // The top four bits of a 32-bit entry are kept, whatever the value holds there.
        {"32", fat::fat32_codec, 2, 0x01234567, 8, {0x67, 0x45, 0x23, 0xA1}, 0x01234567},
        {"32 past the mask",
         fat::fat32_codec,
         3,
         0xF1234567,
         12,
         {0x67, 0x45, 0x23, 0xA1},
         0x01234567},
        {"32 end of chain",
         fat::fat32_codec,
         2,
         0x0FFFFFFF,
         8,
         {0xFF, 0xFF, 0xFF, 0xAF},
         0x0FFFFFFF},
    };
    for (const entry_case& c : cases) {
        std::vector<uint8_t> table = table_after(c);
        std::vector<uint8_t> expected(32, filler);
        std::copy(c.written.begin(), c.written.end(),
                  expected.begin() + static_cast<ptrdiff_t>(c.first_byte));
        EXPECT_EQ(table, expected) << c.name;
        EXPECT_EQ(c.codec.read(table.data(), c.cluster), c.read_back) << c.name;
        EXPECT_EQ(c.codec.first_byte(c.cluster), c.first_byte) << c.name;
        EXPECT_EQ(c.codec.last_byte(c.cluster), c.first_byte + c.written.size() - 1) << c.name;
    }
}

// Two 12-bit neighbours written in turn each read back as written.
TEST(fat_codec, twelve_bit_neighbours_share_a_byte) {
    std::vector<uint8_t> table(8, filler);
    fat::fat12_codec.write(table.data(), 2, 0xABC);
    fat::fat12_codec.write(table.data(), 3, 0x123);
    EXPECT_EQ(table,
              (std::vector<uint8_t>{filler, filler, filler, 0xBC, 0x3A, 0x12, filler, filler}));
    EXPECT_EQ(fat::fat12_codec.read(table.data(), 2), 0xABCu);
    EXPECT_EQ(fat::fat12_codec.read(table.data(), 3), 0x123u);
}

struct marks_case {
    const char* name;
    const fat::fat_codec& codec;
    unsigned bits;
    uint32_t mask;
    uint32_t end_of_chain; // what is written
    uint32_t first_end_mark;
    uint32_t bad_cluster;
};

TEST(fat_codec, marks_of_each_width) {
    const marks_case cases[] = {
        {"12", fat::fat12_codec, 12, 0xFFF, 0xFFF, 0xFF8, 0xFF7},
        {"16", fat::fat16_codec, 16, 0xFFFF, 0xFFFF, 0xFFF8, 0xFFF7},
        {"32", fat::fat32_codec, 32, 0x0FFFFFFF, 0x0FFFFFFF, 0x0FFFFFF8, 0x0FFFFFF7},
    };
    for (const marks_case& c : cases) {
        EXPECT_EQ(c.codec.bits, c.bits) << c.name;
        EXPECT_EQ(c.codec.mask, c.mask) << c.name;
        EXPECT_EQ(c.codec.end_of_chain, c.end_of_chain) << c.name;
        EXPECT_EQ(c.codec.first_end_mark, c.first_end_mark) << c.name;
        EXPECT_EQ(c.codec.bad_cluster, c.bad_cluster) << c.name;
        EXPECT_TRUE(c.codec.ends_chain(c.end_of_chain)) << c.name;
        EXPECT_TRUE(c.codec.ends_chain(c.first_end_mark)) << c.name;
        EXPECT_TRUE(c.codec.ends_chain(c.mask)) << c.name;
        EXPECT_FALSE(c.codec.ends_chain(c.bad_cluster)) << c.name;
        EXPECT_FALSE(c.codec.ends_chain(2)) << c.name;
    }
}

// The top four bits of a 32-bit entry are no part of it: set, they leave a free entry free and
// an end mark an end mark.
TEST(fat_codec, thirty_two_bit_entries_read_through_the_mask) {
    std::vector<uint8_t> table(16, 0);
    table[11] = 0xF0;                                 // cluster 2: F0000000h
    std::fill(table.begin() + 12, table.end(), 0xFF); // cluster 3: FFFFFFFFh
    EXPECT_EQ(fat::fat32_codec.read(table.data(), 2), 0u);
    EXPECT_EQ(fat::fat32_codec.read(table.data(), 3), 0x0FFFFFFFu);
    EXPECT_TRUE(fat::fat32_codec.ends_chain(fat::fat32_codec.read(table.data(), 3)));
    fat::fat32_codec.write(table.data(), 2, 5);
    EXPECT_EQ(table[8], 5);
    EXPECT_EQ(table[11], 0xF0);
}

} // namespace
