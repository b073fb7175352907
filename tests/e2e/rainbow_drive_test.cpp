// Both programs on DEC Rainbow RX50 diskette images as drive A: laid out by mkfs.fat in the
// Rainbow's MS-DOS layout, filled by mtools, given loader tracks where a PC has its parameter
// block, and written in physical or logical sector order. What a run leaves is read back with
// mtools and judged by fsck.fat through a copy with a parameter block put back.
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "drives.h"
#include "expect.h"
#include "host_runner.h"
#include "image_drives.h"
#include "io_sys_image.h"
#include "line_ends.h"
#include "rainbow_image.h"
#include "same_bytes.h"
#include "temp_file_builder.h"

namespace {

constexpr uint32_t root_sector = 26;
constexpr uint32_t data_sector = 32; // cluster 2
constexpr size_t entry_size = 32;
constexpr size_t attribute_byte = 11;
constexpr size_t io_sys_length = 0x2400;

const image_kind rainbow_layout{"rainbow", 400, "-S 512 -s 1 -R 20 -f 2 -r 96 -F 12 -M 0xFA", 0};

std::string order_name(rx50_order order) {
    return name_of(order);
}

// A Rainbow diskette image in a scratch folder, and a copy of it with a parameter block that
// mtools and fsck.fat read.
class rainbow_disk {
  public:
    rainbow_disk(rx50_order order, uint8_t media) : order_(order), media_(media) {}
    std::string path() const { return readable_.folder() + "/rainbow.img"; }
    rx50_order order() const { return order_; }
    void make(const std::vector<rainbow_file>& files) const {
        make_rainbow_image(path(), files, order_, media_);
    }
    // Where byte `at` of the file whose first cluster is 2 lies in the image.
    uint64_t offset_in_first_file(size_t at) const {
        return rx50_offset(order_, data_sector + static_cast<uint32_t>(at / rx50_sector_size)) +
               at % rx50_sector_size;
    }
    uint64_t root_entry(size_t index) const {
        return rx50_offset(order_, root_sector) + index * entry_size;
    }
    const scratch_image& read_back() const {
        write_bytes(readable_.path(), readable_copy(read_bytes(path()), order_, media_));
        return readable_;
    }
    // The loader tracks as made, the size as made, the media byte, and fsck.fat content.
    void expect_sound() const {
        std::string now = read_bytes(path());
        ASSERT_EQ(now.size(), rx50_bytes);
        EXPECT_SAME_BYTES(now.substr(0, rx50_loader_sectors * rx50_sector_size),
                          rainbow_loader_tracks())
            << "loader tracks changed";
        const scratch_image& readable = read_back();
        EXPECT_SAME_BYTES(readable.fat_copy(1), readable.fat_copy(0));
        EXPECT_EQ(static_cast<uint8_t>(readable.fat_copy(0)[0]), media_);
        EXPECT_EQ(readable.fsck_report(), "");
    }

  private:
    rx50_order order_;
    uint8_t media_;
    scratch_image readable_{rainbow_layout};
};

// A run with drive A the image and current, and an empty folder as drive C.
scenario on_rainbow(const std::string& program, const rainbow_disk& disk) {
    return on_image_as_drive_a(program + "_on_a_rainbow_diskette", program, disk.path());
}

using bootmender_case = std::tuple<release, rx50_order>;

class rainbow_bootmender : public testing::TestWithParam<bootmender_case> {};

// IO.SYS, first on the disk, gets its two bytes swapped where they lie and its attributes back;
// every other byte of the image is as it was, apart from the entry's attributes and time stamp.
TEST_P(rainbow_bootmender, patches_io_sys_in_place) {
    auto [rel, order] = GetParam();
    rainbow_disk disk(order, 0xFA);
    std::string io_sys = io_sys_image(io_sys_length, {unpatched_at(rel.offset)});
    disk.make({{"IO.SYS", io_sys, 0x07},
               {"MSDOS.SYS", std::string(7000, 'm'), 0x07},
               {"COMMAND.COM", std::string(15000, 'c'), 0x20}});
    std::string clusters = disk.read_back().clusters("::/IO.SYS");
    ASSERT_EQ(clusters, "<2-19>");
    std::string before = read_bytes(disk.path());

    scenario s = on_rainbow("bootmender", disk);
    s.version = rel.version;
    s.expected_output = std::string("\r\n"
                                    "This program fixes a bug in \"raw\" console output on the "
                                    "DEC Rainbow 100.\r\n"
                                    "It is needed for all versions of Rainbow 100 MS-DOS "
                                    "distributed by DEC.\r\n"
                                    "It must be run from ALL disks from which MS-DOS is booted "
                                    "up.\r\n"
                                    "\r\n"
                                    "You are now running MS-DOS version ") +
                        rel.version +
                        "\r\n"
                        "Preparing to patch IO.SYS on drive A:\r\n"
                        "\r\n"
                        " Fixed! \r\n";
    scratch_folder scratch;
    expect_outcome(s, run_on_host(s, scratch.path()));

    std::string after = read_bytes(disk.path());
    ASSERT_EQ(after.size(), before.size());
    uint64_t first = disk.offset_in_first_file(rel.offset);
    uint64_t second = disk.offset_in_first_file(rel.offset + 1);
    EXPECT_EQ(before.substr(first, 1) + before.substr(second, 1), "\x56\xAC");
    EXPECT_EQ(after.substr(first, 1) + after.substr(second, 1), "\xAC\x56");
    uint64_t entry = disk.root_entry(0);
    ASSERT_EQ(before.substr(entry, 11), "IO      SYS");
    EXPECT_EQ(static_cast<uint8_t>(after[entry + attribute_byte]), 0x07);
    // Within the entry only the attributes and the time and date of the last write may change.
    auto may_change = [&](uint64_t at) {
        return at == first || at == second || at == entry + attribute_byte ||
               (at >= entry + 22 && at < entry + 26);
    };
    for (uint64_t at : changed_bytes(before, after))
        EXPECT_TRUE(may_change(at)) << "byte " << at << " changed";

    disk.expect_sound();
    const scratch_image& readable = disk.read_back();
    EXPECT_SAME_BYTES(readable.contents("::/IO.SYS"),
                      io_sys_image(io_sys_length, {patched_at(rel.offset)}));
    EXPECT_EQ(readable.clusters("::/IO.SYS"), clusters);
    EXPECT_EQ(readable.attributes("::/IO.SYS"), "SHR");
}

INSTANTIATE_TEST_SUITE_P(releases_and_orders, rainbow_bootmender,
                         testing::Combine(testing::ValuesIn(releases),
                                          testing::Values(rx50_order::physical,
                                                          rx50_order::logical)),
                         [](const testing::TestParamInfo<bootmender_case>& info) {
                             std::string version = std::get<0>(info.param).version;
                             version.erase(version.find('.'), 1);
                             return "msdos_" + version + "_" + order_name(std::get<1>(info.param));
                         });

class rainbow_salvage : public testing::TestWithParam<rx50_order> {};

// A disk of media byte FCh: the text written back under its name on the diskette, the temp
// file in A:\TMP deleted, every other file as it was.
TEST_P(rainbow_salvage, recovers_a_file_whose_temp_file_is_in_a_tmp) {
    rainbow_disk disk(GetParam(), 0xFC);
    std::string text = text_without_nul(3000, 'r');
    std::string temp = temp_file_in_three_blocks(text);
    std::string io_sys = io_sys_image(io_sys_length, {unpatched_at(offset_211)});
    std::time_t now = static_cast<std::time_t>(base_time());
    disk.make({{"IO.SYS", io_sys, 0x07},
               {"NOTES.TXT", "old text\r\n", 0x20, now - 100},
               {"TMP\\zor70000.000", temp, 0x20, now + 100},
               {"KEEP.TXT", "kept", 0x21, now}});

    scenario s = on_rainbow("salvage", disk);
    s.arguments = {"NOTES.TXT"};
    s.environment.push_back({"TMP", "A:\\TMP"});
    scratch_folder scratch;
    expect_outcome(s, run_on_host(s, scratch.path()));

    disk.expect_sound();
    EXPECT_EQ(file_listing(disk.read_back()), "IO.SYS 07 " + visible(io_sys) + "\n" +
                                                  "KEEP.TXT 21 kept\n" + "NOTES.TXT 20 " +
                                                  visible(with_crlf(text)) + "\n" + "TMP 10 \n");
}

INSTANTIATE_TEST_SUITE_P(orders, rainbow_salvage,
                         testing::Values(rx50_order::physical, rx50_order::logical),
                         [](const testing::TestParamInfo<rx50_order>& info) {
                             return order_name(info.param);
                         });

// A 400 KB file that holds no MS-DOS disk, or whose order cannot be told, stops either program
// before it starts, with one line that names the setting, and stays as it was.
struct refusal {
    const char* name;
    std::string (*change)(const std::string& made); // of a logical-order image as made
    const char* reason;
};

void PrintTo(const refusal& r, std::ostream* os) {
    *os << r.name;
}

const refusal refusals[] = {
    {"cpm_disk",
     [](const std::string& made) {
         // CP/M fills a fresh directory, and a newly formatted disk, with E5h.
         return made.substr(0, rx50_loader_sectors * rx50_sector_size) +
                std::string(rx50_bytes - rx50_loader_sectors * rx50_sector_size, '\xE5');
     },
     "no FAT volume: no usable parameter block, and no MS-DOS FAT where a DEC Rainbow diskette "
     "keeps one, in either sector order"},
    {"ambiguous_order",
     [](const std::string& made) {
         // Every sector of track 2 the first FAT sector: both copies read alike in both orders.
         std::string changed = made;
         for (uint32_t s = 21; s < 30; ++s)
             changed.replace(uint64_t{s} * rx50_sector_size, rx50_sector_size,
                             made.substr(20 * rx50_sector_size, rx50_sector_size));
         return changed;
     },
     "the sector order of the DEC Rainbow diskette image cannot be told: its FATs read alike "
     "in physical and in logical order"},
};

using refusal_case = std::tuple<refusal, const char*>;

class rainbow_refusal : public testing::TestWithParam<refusal_case> {};

TEST_P(rainbow_refusal, stops_at_start_with_the_image_untouched) {
    auto [r, program] = GetParam();
    rainbow_disk disk(rx50_order::logical, 0xFA);
    disk.make({{"IO.SYS", io_sys_image(io_sys_length, {unpatched_at(offset_211)}), 0x07}});
    write_bytes(disk.path(), r.change(read_bytes(disk.path())));
    scenario s = on_rainbow(program, disk);
    s.version = "2.11";
    expect_refused_at_start(s, disk.path(), r.reason);
}

INSTANTIATE_TEST_SUITE_P(images, rainbow_refusal,
                         testing::Combine(testing::ValuesIn(refusals),
                                          testing::Values("bootmender", "salvage")),
                         [](const testing::TestParamInfo<refusal_case>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param);
                         });

} // namespace
