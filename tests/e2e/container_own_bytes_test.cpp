// What a container file holds beside its sectors, through a write-back: an ImageDisk file's
// header line and comment, padding after the container's end, a TeleDisk sector whose data
// fail their check, and a TeleDisk comment. Each run patches IO.SYS, so the container is
// written back twice; the file is judged by its bytes and by dsktrans, dskid, mtools and
// fsck.fat.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "container_image.h"
#include "drives.h"
#include "expect.h"
#include "host_runner.h"
#include "image_drives.h"
#include "imd_writer.h"
#include "io_sys_image.h"
#include "line_ends.h"
#include "rainbow_image.h"
#include "same_bytes.h"
#include "teledisk_compression.h"
#include "teledisk_records.h"
#include "temp_file_builder.h"

namespace {

constexpr size_t io_sys_length = 0x2400;
const image_kind rainbow_layout{"rainbow", 400, "-S 512 -s 1 -R 20 -f 2 -r 96 -F 12 -M 0xFA", 0};

// A Rainbow diskette with an unpatched IO.SYS, as a raw image in physical order, in a scratch
// folder where the container is written and read back.
class patch_disk {
  public:
    patch_disk() {
        std::string path = readable_.folder() + "/made.img";
        make_rainbow_image(
            path, {{"IO.SYS", io_sys_image(io_sys_length, {unpatched_at(offset_211)}), 0x07}},
            rx50_order::physical);
        raw_ = read_bytes(path);
        std::remove(path.c_str());
    }
    const std::string& raw() const { return raw_; }
    std::string path(container_kind kind) const {
        return readable_.folder() + "/disk" + extension_of(kind);
    }
    // bootmender run on the container, as MS-DOS 2.11.
    outcome patch(container_kind kind) const {
        scenario s = on_image_as_drive_a("bootmender_on_a_container", "bootmender", path(kind));
        s.version = "2.11";
        scratch_folder scratch;
        return run_on_host(s, scratch.path());
    }
    // The container's sectors, read by dsktrans, hold a patched IO.SYS on a sound volume.
    void expect_patched(const std::string& container) const {
        write_bytes(readable_.path(),
                    readable_copy(raw_of(container, rx50_shape), rx50_order::physical));
        EXPECT_SAME_BYTES(readable_.contents("::/IO.SYS"),
                          io_sys_image(io_sys_length, {patched_at(offset_211)}));
        EXPECT_EQ(readable_.fsck_report(), "");
    }

  private:
    scratch_image readable_{rainbow_layout};
    std::string raw_;
};

std::vector<imd_track> tracks_of(const std::string& raw) {
    return imd_tracks_of(raw, 80, 1, 10, 512, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
}

// The file that the user holds: its own bytes kept before and after the container's tracks.
struct framing_case {
    const char* name;
    container_kind kind;
    std::string imd_comment; // for an ImageDisk file, written with the tests' own writer
    std::string padding;
};

void PrintTo(const framing_case& c, std::ostream* os) {
    *os << c.name;
}

const framing_case framing_cases[] = {
    {"imd_comment_of_any_bytes", container_kind::imd,
     std::string("Rainbow \x82\xE9\xB0\xFF\x7F\x01 disk\0after a NUL\r\nline two", 38), ""},
    {"imd_without_comment", container_kind::imd, "", ""},
    {"imd_padded_with_1ah", container_kind::imd, "side 1", std::string(77, '\x1A')},
    {"imd_padded_with_nul", container_kind::imd, "side 1", std::string(77, '\0')},
    {"imd_padded_with_both", container_kind::imd, "side 1", std::string("\x1A\0\0\x1A", 4)},
    {"td0_padded_with_1ah", container_kind::td0, "", std::string(128, '\x1A')},
    {"td0_padded_with_nul", container_kind::td0, "", std::string(3, '\0')},
};

class container_framing : public testing::TestWithParam<framing_case> {};

TEST_P(container_framing, a_write_back_keeps_the_bytes_around_the_tracks) {
    const framing_case& c = GetParam();
    patch_disk disk;
    std::string container = c.kind == container_kind::imd
                                ? imd_file(c.imd_comment, tracks_of(disk.raw()))
                                : container_of(disk.raw(), rx50_shape, c.kind, "side 1");
    std::string header =
        c.kind == container_kind::imd ? container.substr(0, container.find('\x1A') + 1) : "";
    write_bytes(disk.path(c.kind), container + c.padding);

    outcome got = disk.patch(c.kind);
    ASSERT_EQ(got.status, 0) << visible(got.error);

    std::string written = read_bytes(disk.path(c.kind));
    ASSERT_GT(written.size(), header.size() + c.padding.size());
    EXPECT_EQ(visible(written.substr(0, header.size())), visible(header));
    EXPECT_EQ(visible(written.substr(written.size() - c.padding.size())), visible(c.padding));
    disk.expect_patched(written.substr(0, written.size() - c.padding.size()));
}

INSTANTIATE_TEST_SUITE_P(files, container_framing, testing::ValuesIn(framing_cases),
                         [](const testing::TestParamInfo<framing_case>& info) {
                             return std::string(info.param.name);
                         });

// A TeleDisk sector whose data do not hold to the check the file keeps of them, which LibDsk
// does not look at: the host serves it as unreadable, and a write-back keeps its check, so that
// bad data never get a fresh one. A file whose checks are all wrong keeps none, and is served
// as LibDsk reads it.
struct check_case {
    const char* name;
    int cylinder; // of the sector given a wrong check, with ID `id`; -1 for every sector's
    uint8_t id;
    bool patched;
};

void PrintTo(const check_case& c, std::ostream* os) {
    *os << c.name;
}

uint8_t check_of(const std::string& td0, uint8_t cylinder, uint8_t id) {
    return static_cast<uint8_t>(td0[teledisk_sector_header(td0, cylinder, 0, id) + 5]);
}

const check_case check_cases[] = {
    // IO.SYS's byte 13DAh, in logical sector 41: the sector with ID 3 on cylinder 4.
    {"in_io_sys", 4, 3, false},
    {"in_a_free_sector", 79, 10, true},
    // Zero, as a program that keeps no checks writes it: right only for sectors of zeros.
    {"zero_in_every_sector", -1, 0, true},
};

class container_teledisk_check : public testing::TestWithParam<check_case> {};

TEST_P(container_teledisk_check, bad_data_are_unreadable_and_keep_their_check) {
    const check_case& c = GetParam();
    patch_disk disk;
    std::string td0 = container_of(disk.raw(), rx50_shape, container_kind::td0, "side 1");
    if (c.cylinder < 0) {
        td0 = with_every_check(td0, 0);
    } else {
        td0[teledisk_sector_header(td0, static_cast<uint8_t>(c.cylinder), 0, c.id) + 5] ^= 0x55;
    }
    ASSERT_GT(teledisk_sectors_with_data(td0), 700u);
    write_bytes(disk.path(container_kind::td0), td0);

    outcome got = disk.patch(container_kind::td0);
    std::string written = read_bytes(disk.path(container_kind::td0));
    if (c.patched) {
        ASSERT_EQ(got.status, 0) << visible(got.error);
        disk.expect_patched(written);
    } else {
        EXPECT_EQ(got.status, 255);
        EXPECT_NE(got.error.find(" DOS error code: 31\r\n  from function: 3F Read"),
                  std::string::npos)
            << visible(got.error);
    }
    if (c.cylinder >= 0) {
        uint8_t cylinder = static_cast<uint8_t>(c.cylinder);
        EXPECT_EQ(int{check_of(written, cylinder, c.id)}, int{check_of(td0, cylinder, c.id)});
    }
}

INSTANTIATE_TEST_SUITE_P(sectors, container_teledisk_check, testing::ValuesIn(check_cases),
                         [](const testing::TestParamInfo<check_case>& info) {
                             return std::string(info.param.name);
                         });

// A TeleDisk comment record is kept byte for byte, its check and date too, however LibDsk
// understands it (it writes a byte from 80h on as FFh with the text shortened at its end, keeps
// the first of lines apart by one NUL, takes a month past 11 modulo 12, and adds a NUL and stray
// bytes to a text that ends with one): through both write-backs of a run, at IO.SYS's close and
// at the end for its attributes. The header's flag and check agree with what follows, and
// LibDsk still reads the file and its comment.
struct comment_case {
    const char* name;
    bool commented; // false: the file has no comment record
    teledisk_comment given;
    std::string shown; // dskid's words for the comment: its date and text
};

void PrintTo(const comment_case& c, std::ostream* os) {
    *os << c.name;
}

const std::string a_date("\x7D\x0B\x18\x0C\x00\x00", 6); // 2025-12-24 12:00:00

const comment_case comment_cases[] = {
    {"none", false, {}, ""},
    {"one_line", true, {a_date, "Rainbow boot disk"}, "[2025-12-24T12:00:00] Rainbow boot disk"},
    {"empty", true, {a_date, ""}, "[2025-12-24T12:00:00] "},
    {"lines_apart_by_one_nul",
     true,
     {a_date, std::string("line one\0line two", 17)},
     "[2025-12-24T12:00:00] line one"},
    // dskid shows each line on a line of its own.
    {"lines_apart_by_two_nuls",
     true,
     {a_date, std::string("line one\0\0line two", 18)},
     "[2025-12-24T12:00:00] line one\r"},
    {"begins_with_a_nul", true, {a_date, std::string("\0line one", 9)}, "[2025-12-24T12:00:00] "},
    {"bytes_from_80h",
     true,
     {a_date, "ab\x82"
              "cd"},
     "[2025-12-24T12:00:00] ab\x82"
     "cd"},
    {"control_bytes",
     true,
     {a_date, "ab\x01\x1A"
              "cd"},
     "[2025-12-24T12:00:00] ab\x01\x1A"
     "cd"},
    {"month_past_11",
     true,
     {std::string("\x63\x0C\x1F\x17\x3B\x3B", 6), "x"},
     "[1999-01-31T23:59:59] x"},
    {"ends_with_a_nul",
     true,
     {a_date, std::string("line one\0", 9)},
     "[2025-12-24T12:00:00] line one\r"},
};

uint8_t byte_of(const std::string& file, size_t n) {
    return static_cast<uint8_t>(file.at(n));
}

// The record after the file's 12-byte header, to the first track: ten bytes of its check,
// length and date, and its text; empty when the header's flag says there is none.
std::string comment_record(const std::string& td0) {
    if ((byte_of(td0, 7) & 0x80) == 0)
        return "";
    return td0.substr(12, 10 + (byte_of(td0, 14) | byte_of(td0, 15) << 8));
}

uint16_t header_check(const std::string& td0) {
    return static_cast<uint16_t>(byte_of(td0, 10) | byte_of(td0, 11) << 8);
}

// dskid's words on its line for the comment of the file at `path`; empty when it shows none.
std::string shown_comment(const std::string& path) {
    std::string report = dskid_report(path);
    size_t at = report.find("Comment:");
    if (at == std::string::npos)
        return "";
    at = report.find_first_not_of(' ', at + 8);
    return report.substr(at, report.find('\n', at) - at);
}

class container_teledisk_comment : public testing::TestWithParam<comment_case> {};

TEST_P(container_teledisk_comment, is_kept_byte_for_byte_by_every_write_back) {
    const comment_case& c = GetParam();
    patch_disk disk;
    std::string td0 = container_of(disk.raw(), rx50_shape, container_kind::td0, "");
    if (c.commented)
        td0 = with_teledisk_comment(td0, c.given);
    write_bytes(disk.path(container_kind::td0), td0);

    outcome got = disk.patch(container_kind::td0);
    ASSERT_EQ(got.status, 0) << visible(got.error);

    std::string written = read_bytes(disk.path(container_kind::td0));
    ASSERT_GT(written.size(), 12u);
    EXPECT_EQ(visible(comment_record(written)), visible(comment_record(td0)));
    EXPECT_EQ(header_check(written), teledisk_crc(written.substr(0, 10)));
    disk.expect_patched(written);
    EXPECT_EQ(visible(shown_comment(disk.path(container_kind::td0))), visible(c.shown));
}

INSTANTIATE_TEST_SUITE_P(comments, container_teledisk_comment, testing::ValuesIn(comment_cases),
                         [](const testing::TestParamInfo<comment_case>& info) {
                             return std::string(info.param.name);
                         });

// A TeleDisk file with advanced compression has its comment in the compressed stream, which
// the host does not unpack: the comment is written as LibDsk writes it (a byte from 80h on as
// FFh, the text a byte shorter for it), once, and the later write-backs of the run keep that.
TEST(container_teledisk_compressed_comment, is_written_as_libdsk_writes_it_once_a_run) {
    patch_disk disk;
    std::string td0 = with_advanced_compression(with_teledisk_comment(
        container_of(disk.raw(), rx50_shape, container_kind::td0, ""), {a_date, "ab\x82"
                                                                                "cd"}));
    write_bytes(disk.path(container_kind::td0), td0);

    outcome got = disk.patch(container_kind::td0);
    ASSERT_EQ(got.status, 0) << visible(got.error);

    std::string written = read_bytes(disk.path(container_kind::td0));
    ASSERT_EQ(written.substr(0, 2), "TD");
    teledisk_comment kept = comment_of(written);
    EXPECT_EQ(visible(kept.date), visible(a_date));
    EXPECT_EQ(visible(kept.text), visible("ab\xFF"
                                          "c"));
    disk.expect_patched(written);
}

} // namespace
