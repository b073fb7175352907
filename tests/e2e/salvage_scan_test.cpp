// salvage -s on disk images that mkfs.fat and mtools made, edited as a crash leaves them: the
// temp file's entry without its size, without its first cluster, and its chain not written.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "fat_image.h"
#include "host_runner.h"
#include "image_drives.h"
#include "temp_file_builder.h"

namespace {

// The states build on each other: size_lost zeroes the size, entry_lost the first cluster as well,
// and chain_lost the clusters' entries in the FAT too. The tests on state below rely on that, so a
// state added here needs its place in each of them.
enum class crash { none, size_lost, entry_lost, chain_lost };

struct scan_case {
    const char* name;
    crash state;
    const char* where; // in the listing line, padded
    bool dated;
};

const scan_case scan_cases[] = {
    {"closed_temp_file_is_no_find", crash::none, "", false},
    {"size_0_in_the_entry", crash::size_lost, "past the size of ZOR70000.002 ", true},
    {"entry_without_size_or_cluster", crash::entry_lost, "lost chain                    ", false},
    {"fat_chain_not_written", crash::chain_lost, "free clusters                 ", false},
};

// 2027-01-04 10:15:32 as a directory entry keeps it.
constexpr uint16_t entry_date = 47 << 9 | 1 << 5 | 4;
// The stamp's seconds count in twos, so 16 is 32 seconds, and its years count from 1980, so the 47
// above is 2027. An odd second could not be expected back.
constexpr uint16_t entry_time = 10 << 11 | 15 << 5 | 16;

// Numbers on a FAT volume are stored low byte first: entry_time, 51F0h, becomes the bytes F0 51.
std::string word(uint16_t w) {
    return std::string{static_cast<char>(w & 0xFF), static_cast<char>(w >> 8)};
}

std::string licence_text() {
    std::ifstream in("/usr/share/common-licenses/GPL-3", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string with_cr_lf(const std::string& text) {
    std::string out;
    for (char c : text)
        out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

// The parameter is the size asked of image_kind_of_size. It also decides the width of the FAT
// entries when the chain is wiped: 12 bits for 360 and 1440, 16 for 16384.
class salvage_scan : public testing::TestWithParam<unsigned> {};

TEST_P(salvage_scan, finds_the_text_a_crash_left_and_writes_it_to_another_drive) {
    const std::string first = "Dear Sir,\nwe write about the change of terms.\n";
    const std::string second = text_without_nul(900, 'k') + "\n";
    const std::string third = "Yours faithfully\n";
    // The text starts with block 2 and goes on with block 1, so a scan that joined the blocks as
    // they lie on the disk would give the wrong order.
    const std::string temp = temp_file_builder()
                                 .table({2, 1, 3})
                                 .block(2, first)
                                 .block(1, second)
                                 .block(3, third)
                                 .bytes();
    for (const scan_case& c : scan_cases) {
        SCOPED_TRACE(c.name);
        scratch_image image(image_kind_of_size(GetParam()));
        image.mtools("mmd", "::/TMP");
        image.put("::/TMP/ZOR70000.002", temp);
        image.put("::/GPL.TXT", licence_text());
        // The run of clusters is read while the entry still names it. Once the entry is wiped the
        // name leads nowhere, yet the FAT edit and the expected line need these numbers.
        unsigned head = 0, last = 0;
        ASSERT_EQ(
            2, std::sscanf(image.clusters("::/TMP/ZOR70000.002").c_str(), "<%u-%u>", &head, &last));
        std::string bytes = read_bytes(image.path());
        // A directory entry holds the name as eight and three characters without the point. The
        // offsets below count from it: time at 22, date at 24, first cluster at 26 and the four
        // bytes of the size at 28.
        size_t entry = bytes.find("ZOR70000002");
        ASSERT_NE(std::string::npos, entry);
        image.patch(entry + 22, word(entry_time) + word(entry_date));
        if (c.state != crash::none)
            image.patch(entry + 28, std::string(4, '\0'));
        if (c.state == crash::entry_lost || c.state == crash::chain_lost)
            image.patch(entry + 26, word(0));
        if (c.state == crash::chain_lost)
            for (unsigned cluster = head; cluster <= last; ++cluster)
                image.set_fat_entry(cluster, 0, GetParam() > 2880 ? 16 : 12);
        // Taken after the edits, so that a difference found later can come only from the run.
        std::string before = read_bytes(image.path());

        scenario s = on_image_as_drive_a(c.name, "salvage", image.path());
        s.environment.push_back({"TMP", "A:\\TMP"});
        s.arguments = {"-s", "C:\\"};
        scratch_folder scratch;
        outcome result = run_on_host(s, scratch.path());

        EXPECT_EQ(0, result.status);
        EXPECT_EQ("", result.error);
        EXPECT_EQ(before, read_bytes(image.path())) << "the drive scanned is read only";
        if (c.state == crash::none) {
            EXPECT_EQ("no text found on drive A:\r\n", result.output);
            EXPECT_TRUE(result.files.empty());
            continue;
        }
        char cluster[8];
        std::snprintf(cluster, sizeof cluster, "%5u", head);
        // Only an entry that still has its first cluster can be tied to the text and lend it a
        // date; for the others the column is 19 blanks, as wide as a stamp.
        std::string stamp = c.dated ? "2027-01-04 10:15:32" : std::string(19, ' ');
        EXPECT_EQ(std::string(cluster) + "  " + stamp +
                      "  3/3 blocks      complete  FOUND000.TXT  " + c.where + " Dear Sir,\r\n",
                  result.output);
        ASSERT_EQ(1u, result.files.size());
        EXPECT_EQ("C:FOUND000.TXT", result.files[0].path);
        EXPECT_EQ(with_cr_lf(first + second + third), result.files[0].bytes);
    }
}

INSTANTIATE_TEST_SUITE_P(on_volumes, salvage_scan, testing::Values(360u, 1440u, 16384u));

// What the scan refuses, each in one line on standard error, with nothing listed or written.
TEST(salvage_scan_refusals, say_why_in_one_line) {
    scratch_image image(image_kind_of_size(360));
    struct refusal {
        const char* name;
        std::vector<std::string> arguments;
        char current_drive;
        std::string error;
    };
    // Without a folder the drive scanned is the current one, so the first row is refused for C
    // although the image is in drive A. The second repeats the folder in the user's own spelling.
    const refusal refusals[] = {
        {"folder_drive", {"-s"}, 'C', "drive C: is not a disk; only a disk can be scanned\r\n"},
        {"folder_on_the_drive_scanned",
         {"-s", "a:\\out"},
         'A',
         "a:\\out: lies on the drive scanned; name a folder on another drive\r\n"},
        {"two_folders", {"-s", "C:\\", "C:\\X"}, 'A', "usage: salvage [-d tmpdir] -s [folder]\r\n"},
    };
    for (const refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        scenario s = on_image_as_drive_a(r.name, "salvage", image.path());
        s.current_drive = r.current_drive;
        s.arguments = r.arguments;
        scratch_folder scratch;
        outcome result = run_on_host(s, scratch.path());
        EXPECT_EQ(0, result.status);
        EXPECT_EQ("", result.output);
        EXPECT_EQ(r.error, result.error);
        EXPECT_TRUE(result.files.empty());
    }
}

// On FAT32 the scan reads by 7305h, and a refused read there is a disk that cannot be read;
// without 7302h (an MS-DOS before 7.1) function 32h has no block for a FAT32 drive. On FAT16 a
// refused 7302h leaves the scan to 32h and interrupt 25h, which find the same.
TEST(salvage_scan_refusals, of_the_extended_calls_on_fat32_and_fat16) {
    scratch_image fat32(image_kinds[7]);
    scratch_image fat16(image_kind_of_size(16384));
    struct row {
        const char* name;
        // A reference, so the rows share the two images. That holds only as long as no run changes
        // them, which the comparison at the end of each row checks.
        const scratch_image& image;
        const char* failing_call;
        std::string error;
        std::string output;
    };
    const row rows[] = {
        {"nothing_refused_on_fat32", fat32, "", "", "no text found on drive A:\r\n"},
        {"7302h_refused_on_fat32", fat32, "7302#1",
         "drive A: is not a disk; only a disk can be scanned\r\n", ""},
        {"the_first_7305h_refused", fat32, "7305#1", "drive A: cannot be read as a disk\r\n", ""},
        {"a_read_of_the_fat_refused", fat32, "7305#100", "drive A: cannot be read as a disk\r\n",
         ""},
        {"7302h_refused_on_fat16", fat16, "7302#1", "", "no text found on drive A:\r\n"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        std::string before = read_bytes(r.image.path());
        scenario s = on_image_as_drive_a(r.name, "salvage", r.image.path());
        s.arguments = {"-s"};
        // The row without a failing call gets neither variable. It shows that the image itself
        // scans without an error, so the errors in the other FAT32 rows come from the refused
        // call.
        if (*r.failing_call != '\0') {
            s.environment.push_back({"MSDOS_FAIL_CALL", r.failing_call});
            s.environment.push_back({"MSDOS_FAIL_ERROR", "31"});
        }
        scratch_folder scratch;
        outcome result = run_on_host(s, scratch.path());
        EXPECT_EQ(0, result.status);
        EXPECT_EQ(r.output, result.output);
        EXPECT_EQ(r.error, result.error);
        EXPECT_TRUE(result.files.empty());
        EXPECT_EQ(before, read_bytes(r.image.path())) << "the drive scanned is read only";
    }
}

} // namespace
