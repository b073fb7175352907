// The test that tells a temp file's header block from other data: crafted clusters, and every
// cluster of streams of text, program files, zeros and random bytes, none of which may pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "header_test.h"

namespace {

using bytes = std::string;

// Feeds test_header and test_table with two kinds of data: crafted tables of block numbers with
// their blocks, and long streams of text, program files, zeros and noise in which no cluster may
// pass as a header. Throughout, block n lies n * 1024 bytes after its header, and a reader
// callback gives a null pointer for a block beyond the end of the data. The streams come partly
// from folders of the machine that runs the tests, so their contents vary. The last test joins
// both kinds by planting crafted files in a text.
bytes block_of(const std::string& text) {
    bytes b = text.substr(0, 1024);
    b.resize(1024, '\0');
    return b;
}

// Writes the table low byte first from offset 2, so {2, 7} becomes 02 00 07 00. A shorter table is
// ended by the zeros behind it; 511 numbers reach offset 2 + 2 * 511 = 1024 and leave no ending 0
// word, and further ones are dropped.
bytes header_of(const std::vector<uint16_t>& table, uint16_t word0 = 0x4D5A) {
    bytes h(1024, '\0');
    h[0] = static_cast<char>(word0);
    h[1] = static_cast<char>(word0 >> 8);
    for (size_t i = 0; i < table.size() && i < 511; ++i) {
        h[2 + 2 * i] = static_cast<char>(table[i]);
        h[3 + 2 * i] = static_cast<char>(table[i] >> 8);
    }
    return h;
}

// A run of clusters as a disk holds them: the header at 0, block n at n * 1024.
struct run {
    bytes data;
    header_verdict test() const {
        // A block counts as present only if all its 1024 bytes are. With a header and 6 blocks,
        // data is 7168 bytes long: block 6 ends exactly there and is given, block 7 gives null.
        auto read = [this](uint16_t n) -> const char* {
            size_t at = size_t{n} * 1024;
            return at + 1024 <= data.size() ? data.data() + at : nullptr;
        };
        // The callback in third place does nothing, since these tests look at the verdict alone.
        return test_header(data.data(), read, [](const char*, size_t) {});
    }
};

// A temp file: the table, then its blocks where it lists them, each holding `text_of(n)`.
run temp_file(const std::vector<uint16_t>& table, size_t blocks_on_disk,
              const std::string& (*text_of)(uint16_t) = nullptr) {
    run r{header_of(table)};
    r.data.resize(1024 * (blocks_on_disk + 1), '\0');
    // Blocks the table does not list stay zero. A listed number above blocks_on_disk stays in the
    // table but gets no block, which makes a cut-off file: numbers(1, 10) with 6 on the disk lists
    // 10 and stores 6.
    for (uint16_t n : table)
        if (n <= blocks_on_disk) {
            bytes b = block_of(text_of != nullptr ? text_of(n)
                                                  : "Block " + std::to_string(n) + " of the text.\r\n");
            r.data.replace(size_t{n} * 1024, 1024, b);
        }
    return r;
}

// Both ends are included. `to` must stay below 65535, or the 16-bit counter would wrap to 0 and
// the loop would not end.
std::vector<uint16_t> numbers(uint16_t from, uint16_t to) {
    std::vector<uint16_t> v;
    for (uint16_t n = from; n <= to; ++n)
        v.push_back(n);
    return v;
}

// For an accepted header, `listed` is the count of numbers in the table and `found` the count of
// those blocks the run still holds: 10 and 6 for the cut case.
struct header_case {
    const char* name;
    run cluster;
    bool is_header;
    uint16_t found;
    uint16_t listed;
};

// Exactly 1024 characters, so the block has no NUL at its end. The text is static because a
// reference to it is returned, here and in the three functions below.
const std::string& full_block(uint16_t) {
    static const std::string text(1024, 'x');
    return text;
}

const std::string& code_page_text(uint16_t) {
    // The literal is split after \xE1 because the "e" that follows would be read as another hex
    // digit.
    static const std::string text = "Gr\x81\xE1" "e\tund \x0C Seite\r\n\x1A";
    return text;
}

const std::string& empty_text(uint16_t) {
    static const std::string text;
    return text;
}

const std::string& binary_text(uint16_t) {
    static const std::string text = "MZ\x90\x01\x02";
    return text;
}

std::vector<header_case> header_cases() {
    std::vector<uint16_t> shuffled = numbers(1, 60);
    // A fixed seed, so a failure comes back with the same order on the next run.
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
    std::vector<uint16_t> reversed = numbers(1, 20);
    std::reverse(reversed.begin(), reversed.end());
    // Six numbers with 19 as the highest still pass, while the table {1, 60} below is refused: the
    // highest number may exceed the count, but not by too much.
    std::vector<uint16_t> gaps = {2, 7, 3, 11, 19, 5};
    std::mt19937 random(11);
    bytes noise(8192, '\0');
    for (char& c : noise)
        c = static_cast<char>(random());
    // Two letters read as one word give a large number: after "De" in word 0, "ar" is 7261h or
    // 29281, while only 3 blocks follow this header.
    bytes ascii_pairs = block_of("Dear Sir, we write to tell you of a change in our terms.\r\n");
    ascii_pairs += std::string(3072, 'a');
    bytes elf = "\x7F" "ELF\x02\x01\x01" + std::string(9, '\0') + "\x03\x00\x3E\x00\x01";
    elf.resize(8192, '\x01');
    bytes utf8_text = block_of("\xC2\xA9 2027 and the pairs of text read as large numbers");
    utf8_text += std::string(3072, ' ');
    // The table itself is a good one, 1 and 2; only the blocks of 02h bytes give it away, so the
    // verdict has to look into the blocks.
    bytes small_then_binary = header_of({1, 2});
    small_then_binary += std::string(2048, '\x02');

    return {
        {"one block", temp_file({1}, 1), true, 1, 1},
        {"blocks in order", temp_file(numbers(1, 12), 12), true, 12, 12},
        {"blocks in reverse", temp_file(reversed, 20), true, 20, 20},
        {"blocks shuffled", temp_file(shuffled, 60), true, 60, 60},
        {"gaps where blocks were freed", temp_file(gaps, 19), true, 6, 6},
        {"a full table without a 0 word", temp_file(numbers(1, 511), 511), true, 511, 511},
        {"blocks without a NUL", temp_file(numbers(1, 3), 3, full_block), true, 3, 3},
        {"code page bytes, tab, form feed, ^Z", temp_file(numbers(1, 4), 4, code_page_text), true,
         4, 4},
        {"cut: the run ends before its last blocks", temp_file(numbers(1, 10), 6), true, 6, 10},
        {"word 0 is never read", run{[] {
             run r = temp_file({1, 2}, 2);
             r.data[0] = '\0';
             r.data[1] = '\0';
             return r.data;
         }()},
         true, 2, 2},

        {"stale numbers behind the table's end", run{[] {
             run r = temp_file({2, 1}, 3);
             // The table's 2 and 1 lie at offsets 2 and 4 and the ending 0 at 6, so offset 8 is
             // past the end. Block 3 exists, yet `listed` must stay 2.
             r.data[8] = 3; // word 3, behind the 0 word: a block a longer table listed
             return r.data;
         }()},
         true, 2, 2},

        {"FFh words behind a short table", run{[] {
             run r = temp_file({1}, 1);
             // The 1 lies at offset 2 and the ending 0 at 4, so this puts four FFFFh words right
             // behind the end. Leftover small numbers are tolerated there, these are not.
             for (size_t b = 6; b < 14; ++b)
                 r.data[b] = '\xFF';
             return r.data;
         }()},
         false, 0, 1},
        {"zeros", run{bytes(8192, '\0')}, false, 0, 0},
        {"random bytes", run{noise}, false, 0, 0},
        {"text: a table of ASCII pairs", run{ascii_pairs}, false, 0, 0},
        {"text with a byte above 7Fh", run{utf8_text}, false, 0, 0},
        {"program file", run{elf}, false, 0, 0},
        {"a number listed twice", temp_file({1, 2, 2, 3}, 3), false, 0, 4},
        {"highest number far above the count", temp_file({1, 60}, 60), false, 0, 2},
        {"listed blocks hold code", temp_file(numbers(1, 3), 3, binary_text), false, 0, 3},
        {"small numbers in front of code", run{small_then_binary}, false, 0, 2},
        {"listed blocks hold nothing", temp_file(numbers(1, 3), 3, empty_text), false, 3, 3},
        {"no listed block on the disk", temp_file({4, 5}, 2), false, 0, 2},
    };
}

TEST(header_test, tells_headers_from_other_data) {
    for (const header_case& c : header_cases()) {
        header_verdict v = c.cluster.test();
        EXPECT_EQ(c.is_header, v.is_header) << c.name;
        // The counts of a refused cluster are compared only where the row gives a `found` other
        // than 0; in the other refused rows `listed` is not checked.
        if (c.is_header || c.found != 0) {
            EXPECT_EQ(c.found, v.found) << c.name;
            EXPECT_EQ(c.listed, v.listed) << c.name;
        }
    }
}

// The first sector alone rules most clusters out; one whose table runs on needs the second.
TEST(header_test, first_sector_decides_where_it_can) {
    struct sector_case {
        const char* name;
        bytes header;
        table_state state;
    };
    // 512 bytes hold word 0 and 255 table words. With 254 numbers the last word is the ending 0,
    // so the table is seen whole; with 255 the end lies in the next sector and the answer must be
    // needs_more.
    const sector_case cases[] = {
        {"text", block_of("Dear Sir,\r\nThank you for your letter."), table_state::rejected},
        {"zeros", bytes(1024, '\0'), table_state::rejected},
        {"short table", header_of(numbers(1, 9)), table_state::plausible},
        {"table past the first sector", header_of(numbers(1, 300)), table_state::needs_more},
        {"table of 255 words ends at the sector", header_of(numbers(1, 255)),
         table_state::needs_more},
        {"table of 254 words", header_of(numbers(1, 254)), table_state::plausible},
    };
    for (const sector_case& c : cases)
        EXPECT_EQ(c.state, test_table(c.header.data(), 512).state) << c.name;
}

// Streams of files as a disk full of them holds them, cut into clusters.
bytes read_file(const std::filesystem::path& p, size_t limit) {
    std::ifstream in(p, std::ios::binary);
    bytes b;
    b.resize(limit);
    in.read(b.data(), static_cast<std::streamsize>(limit));
    // gcount is what was really read: a file shorter than the limit shrinks the string to fit, and
    // one that cannot be opened gives an empty string.
    b.resize(static_cast<size_t>(in.gcount()));
    return b;
}

// Looks at the first 4 bytes alone; a shorter file compares unequal. The literal is split because
// "E" would continue the hex escape.
bool is_elf(const std::filesystem::path& p) {
    return read_file(p, 4) == "\x7F" "ELF";
}

bytes gather(const std::vector<std::filesystem::path>& roots, bool (*wanted)(const std::filesystem::path&),
             size_t limit, unsigned cluster) {
    std::vector<std::filesystem::path> files;
    for (const auto& root : roots) {
        // With an error_code, a root that is absent or cannot be read ends the walk without an
        // exception, so the stream may come out short or empty.
        std::error_code e;
        for (auto it = std::filesystem::recursive_directory_iterator(root, e);
             it != std::filesystem::recursive_directory_iterator(); it.increment(e))
            if (it->is_regular_file(e) && !it->is_symlink(e) && wanted(it->path()))
                files.push_back(it->path());
    }
    // Sorted by path, so the stream does not depend on the order in which the folders list their
    // files.
    std::sort(files.begin(), files.end());
    bytes stream;
    for (const auto& f : files) {
        if (stream.size() >= limit)
            break;
        // Reads no more than the room left under the limit. The rounding below then pads with
        // zeros: 700 bytes in clusters of 512 become (700 + 511) / 512 * 512 = 1024.
        bytes b = read_file(f, limit - stream.size());
        // Each file begins a cluster, as on a disk; the rest of its last one is what was there.
        b.resize((b.size() + cluster - 1) / cluster * cluster, '\0');
        stream += b;
    }
    return stream;
}

// Leaves out files by extension first, then those with a NUL in their first 512 bytes. An empty
// file passes but adds nothing to the stream.
bool is_plain_text(const std::filesystem::path& p) {
    std::string ext = p.extension().string();
    if (ext == ".gz" || ext == ".bz2" || ext == ".xz" || ext == ".png" || ext == ".jpg" ||
        ext == ".pdf" || ext == ".svg" || ext == ".zst")
        return false;
    bytes start = read_file(p, 512);
    return std::none_of(start.begin(), start.end(), [](char c) { return c == '\0'; });
}

// Every cluster of the stream taken for a header's, its blocks those that follow it: gives
// how many pass, and how many clusters were tried.
size_t false_finds(const bytes& stream, unsigned cluster, size_t& tried) {
    size_t finds = 0;
    tried = 0;
    // Steps by the cluster but looks at 1024 bytes each time, so with clusters of 512 the second
    // half of one candidate is the first half of the next.
    for (size_t at = 0; at + 1024 <= stream.size(); at += cluster) {
        ++tried;
        const char* header = stream.data() + at;
        auto read = [&](uint16_t n) -> const char* {
            size_t b = at + size_t{n} * 1024;
            return b + 1024 <= stream.size() ? stream.data() + b : nullptr;
        };
        // The test of the first sector comes first, so the blocks are read only for clusters it
        // does not reject.
        if (test_table(header, 512).state != table_state::rejected &&
            test_header(header, read, [](const char*, size_t) {}).is_header)
            ++finds;
    }
    return finds;
}

struct corpus {
    const char* name;
    bytes stream;
};

std::vector<corpus> corpora(unsigned cluster) {
    constexpr size_t limit = 8 << 20;
    // Seeded with the cluster size: the noise is the same on each run but differs between the two
    // sizes.
    std::mt19937 random(cluster);
    bytes noise(limit, '\0');
    for (char& c : noise)
        c = static_cast<char>(random());
    return {
        {"licence texts", gather({"/usr/share/common-licenses"}, is_plain_text, limit, cluster)},
        {"documentation text", gather({"/usr/share/doc"}, is_plain_text, limit, cluster)},
        {"program files", gather({"/usr/bin"}, is_elf, limit, cluster)},
        {"zeros", bytes(1 << 20, '\0')},
        {"random bytes", noise},
    };
}

TEST(header_test, takes_no_cluster_of_text_code_zeros_or_random_bytes_for_a_header) {
    for (unsigned cluster : {512u, 2048u}) {
        for (const corpus& c : corpora(cluster)) {
            size_t tried = 0;
            size_t finds = false_finds(c.stream, cluster, tried);
            // Printed because the streams depend on the machine's files; the counts show how much
            // a passing run really covered.
            std::cout << c.name << ", clusters of " << cluster << " bytes: " << tried
                      << " tried, " << finds << " taken for headers\n";
            EXPECT_EQ(0u, finds) << c.name << " in clusters of " << cluster;
            // Keeps an empty stream from passing unnoticed: it gives 0 tried, which is not greater
            // than 0, so a missing folder fails the test.
            EXPECT_GT(tried, c.stream.size() / cluster / 2) << c.name;
        }
    }
}

// Temp files among the text: each is found at its cluster, and no other cluster is.
TEST(header_test, finds_every_temp_file_planted_among_text) {
    bytes text = gather({"/usr/share/common-licenses"}, is_plain_text, 1 << 20, 2048);
    // Room for all the planted files: they start at 20480, 32768 and 43008, and the last one ends
    // at 43008 + 41 * 1024 = 84992.
    ASSERT_GT(text.size(), 200000u);
    std::vector<size_t> planted;
    const std::vector<std::vector<uint16_t>> tables = {numbers(1, 5), {3, 1, 2}, numbers(1, 40)};
    size_t at = 20480;
    for (const auto& table : tables) {
        run r = temp_file(table, *std::max_element(table.begin(), table.end()));
        text.replace(at, r.data.size(), r.data);
        planted.push_back(at);
        // Starts have to stay multiples of 2048, the step of the search below. A file takes
        // (highest number + 1) * 1024 bytes, so a highest number of 5 or 3 keeps the grid, while
        // 40 gives 41984 bytes and would push a file planted after it off the grid.
        at += r.data.size() + 3 * 2048;
    }
    std::vector<size_t> found;
    for (size_t c = 0; c + 1024 <= text.size(); c += 2048) {
        auto read = [&](uint16_t n) -> const char* {
            size_t b = c + size_t{n} * 1024;
            return b + 1024 <= text.size() ? text.data() + b : nullptr;
        };
        if (test_header(text.data() + c, read, [](const char*, size_t) {}).is_header)
            found.push_back(c);
    }
    // Both lists run upwards, so one comparison catches a planted file that was missed as well as
    // a cluster of text wrongly taken for a header.
    EXPECT_EQ(planted, found);
}

} // namespace
