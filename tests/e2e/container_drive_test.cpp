// Both programs on DEC Rainbow diskettes kept as archives keep them: ImageDisk .IMD and
// TeleDisk .TD0 containers, made with dsktrans from RX50 images in physical sector order (and
// TeleDisk advanced compression and sector maps out of order by the tests' own writers). What a
// run leaves is turned back into a raw image with dsktrans and judged by mtools and fsck.fat.
#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <tuple>
#include <vector>

#include "container_image.h"
#include "drives.h"
#include "expect.h"
#include "host_runner.h"
#include "image_drives.h"
#include "imd_writer.h"
#include "io_sys_image.h"
#include "line_ends.h"
#include "outliving_processes.h"
#include "rainbow_image.h"
#include "same_bytes.h"
#include "temp_file_builder.h"

namespace {

constexpr size_t io_sys_length = 0x2400;
const image_kind rainbow_layout{"rainbow", 400, "-S 512 -s 1 -R 20 -f 2 -r 96 -F 12 -M 0xFA", 0};
const char* const comment = "Rainbow MS-DOS boot disk, side 1";

std::string with_name(container_kind kind) {
    return std::string("disk") + extension_of(kind);
}

// A Rainbow diskette in a container in a scratch folder, and a raw copy of it with a parameter
// block that mtools and fsck.fat read.
class container_disk {
  public:
    explicit container_disk(container_kind kind) : kind_(kind) {}
    std::string path() const { return readable_.folder() + "/" + with_name(kind_); }
    // The disk with `files`, as make_rainbow_image lays them, in a container of its kind.
    void make(const std::vector<rainbow_file>& files) const {
        std::string raw = readable_.folder() + "/made.img";
        make_rainbow_image(raw, files, rx50_order::physical);
        write_bytes(path(), container_of(read_bytes(raw), rx50_shape, kind_, comment));
        std::remove(raw.c_str());
    }
    const scratch_image& read_back() const {
        std::string raw = raw_of(read_bytes(path()), rx50_shape);
        write_bytes(readable_.path(), readable_copy(raw, rx50_order::physical));
        return readable_;
    }
    // The files of the folder that the host may have left: none beside the container.
    std::vector<std::string> left_beside() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(readable_.folder()))
            if (e.path().filename().string()[0] == '.')
                names.push_back(e.path().filename());
        return names;
    }

  private:
    container_kind kind_;
    scratch_image readable_{rainbow_layout};
};

scenario on_container(const std::string& program, const container_disk& disk) {
    return on_image_as_drive_a(program + "_on_a_container", program, disk.path());
}

std::string bootmender_dialogue(const std::string& version, const std::string& end) {
    return "\r\nThis program fixes a bug in \"raw\" console output on the DEC Rainbow 100.\r\n"
           "It is needed for all versions of Rainbow 100 MS-DOS distributed by DEC.\r\n"
           "It must be run from ALL disks from which MS-DOS is booted up.\r\n\r\n"
           "You are now running MS-DOS version " +
           version + "\r\nPreparing to patch IO.SYS on drive A:\r\n\r\n" + end;
}

using patch_case = std::tuple<release, container_kind>;

class container_bootmender : public testing::TestWithParam<patch_case> {};

// IO.SYS gets its pair swapped and its attributes back; the container, rewritten, keeps its
// comment and its file's mode, and no other file is left beside it, nor LibDsk's process.
TEST_P(container_bootmender, patches_io_sys_inside_the_container) {
    auto [rel, kind] = GetParam();
    container_disk disk(kind);
    std::string io_sys = io_sys_image(io_sys_length, {unpatched_at(rel.offset)});
    disk.make({{"IO.SYS", io_sys, 0x07}, {"COMMAND.COM", std::string(15000, 'c'), 0x20}});
    chmod(disk.path().c_str(), 0640);
    std::string clusters = disk.read_back().clusters("::/IO.SYS");

    scenario s = on_container("bootmender", disk);
    s.version = rel.version;
    s.expected_output = bootmender_dialogue(rel.version, " Fixed! \r\n");
    scratch_folder scratch;
    orphan_catcher orphans;
    expect_outcome(s, run_on_host(s, scratch.path()));
    EXPECT_EQ(orphans.left_behind(), std::vector<std::string>{}) << "LibDsk's process";

    const scratch_image& readable = disk.read_back();
    EXPECT_SAME_BYTES(readable.contents("::/IO.SYS"),
                      io_sys_image(io_sys_length, {patched_at(rel.offset)}));
    EXPECT_EQ(readable.clusters("::/IO.SYS"), clusters);
    EXPECT_EQ(readable.attributes("::/IO.SYS"), "SHR");
    EXPECT_SAME_BYTES(readable.contents("::/COMMAND.COM"), std::string(15000, 'c'));
    EXPECT_EQ(readable.fsck_report(), "");
    EXPECT_NE(dskid_report(disk.path()).find(comment), std::string::npos);
    struct stat st {};
    ASSERT_EQ(stat(disk.path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(disk.left_beside(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(releases_and_kinds, container_bootmender,
                         testing::Combine(testing::ValuesIn(releases),
                                          testing::Values(container_kind::imd,
                                                          container_kind::td0)),
                         [](const testing::TestParamInfo<patch_case>& info) {
                             std::string version = std::get<0>(info.param).version;
                             version.erase(version.find('.'), 1);
                             return "msdos_" + version + "_" + name_of(std::get<1>(info.param));
                         });

// salvage writes the text back under its name on the diskette and deletes the temp file in
// A:\TMP, every other file as it was; LibDsk's process has ended with the run.
TEST(container_salvage, recovers_a_file_into_an_imd) {
    container_disk disk(container_kind::imd);
    std::string text = text_without_nul(3000, 'r');
    std::string temp = temp_file_in_three_blocks(text);
    std::time_t now = static_cast<std::time_t>(base_time());
    disk.make({{"IO.SYS", io_sys_image(io_sys_length), 0x07},
               {"NOTES.TXT", "old text\r\n", 0x20, now - 100},
               {"TMP\\zor70000.000", temp, 0x20, now + 100},
               {"KEEP.TXT", "kept", 0x21, now}});

    scenario s = on_container("salvage", disk);
    s.arguments = {"NOTES.TXT"};
    s.environment.push_back({"TMP", "A:\\TMP"});
    scratch_folder scratch;
    orphan_catcher orphans;
    expect_outcome(s, run_on_host(s, scratch.path()));
    EXPECT_EQ(orphans.left_behind(), std::vector<std::string>{}) << "LibDsk's process";

    const scratch_image& readable = disk.read_back();
    EXPECT_EQ(readable.fsck_report(), "");
    EXPECT_EQ(file_listing(readable), "IO.SYS 07 " + visible(io_sys_image(io_sys_length)) + "\n" +
                                          "KEEP.TXT 21 kept\n" + "NOTES.TXT 20 " +
                                          visible(with_crlf(text)) + "\n" + "TMP 10 \n");
}

// Most archived Rainbow disks are TeleDisk files with advanced compression: read as they are,
// and written back without it, which LibDsk does not write.
TEST(container_bootmender_compressed, patches_a_teledisk_file_with_advanced_compression) {
    container_disk disk(container_kind::td0_advanced);
    std::string io_sys = io_sys_image(io_sys_length, {unpatched_at(offset_310)});
    disk.make({{"IO.SYS", io_sys, 0x07}});
    ASSERT_EQ(read_bytes(disk.path()).substr(0, 2), "td");

    scenario s = on_container("bootmender", disk);
    s.version = "3.10";
    s.expected_output = bootmender_dialogue("3.10", " Fixed! \r\n");
    scratch_folder scratch;
    expect_outcome(s, run_on_host(s, scratch.path()));

    EXPECT_EQ(read_bytes(disk.path()).substr(0, 2), "TD");
    const scratch_image& readable = disk.read_back();
    EXPECT_SAME_BYTES(readable.contents("::/IO.SYS"),
                      io_sys_image(io_sys_length, {patched_at(offset_310)}));
    EXPECT_EQ(readable.fsck_report(), "");
}

// A run that changes no sector leaves the container as it was, to its modification time.
TEST(container_bootmender_unchanged, an_already_patched_disk_is_not_rewritten) {
    container_disk disk(container_kind::td0_advanced);
    disk.make({{"IO.SYS", io_sys_image(io_sys_length, {patched_at(offset_211)}), 0x07}});
    struct timespec old_times[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, disk.path().c_str(), old_times, 0), 0);
    std::string before = read_bytes(disk.path());

    scenario s = on_container("bootmender", disk);
    s.version = "2.11";
    s.expected_output = bootmender_dialogue("2.11", "This file has already been patched!\r\n");
    scratch_folder scratch;
    expect_outcome(s, run_on_host(s, scratch.path()));

    EXPECT_SAME_BYTES(read_bytes(disk.path()), before);
    struct stat st {};
    ASSERT_EQ(stat(disk.path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
}

// The sectors of an ImageDisk read of a Rainbow diskette lie on each track in the order of its
// interleave (IDs 1, 3, 5, 7, 9, 2, 4, 6, 8, 10): the host finds them by ID all the same.
TEST(container_sector_map, sectors_out_of_order_on_their_tracks_are_found_by_id) {
    container_disk disk(container_kind::imd);
    disk.make({{"IO.SYS", io_sys_image(io_sys_length, {unpatched_at(offset_211)}), 0x07}});
    std::string raw = raw_of(read_bytes(disk.path()), rx50_shape);
    write_bytes(disk.path(), imd_file(comment, imd_tracks_of(raw, 80, 1, 10, 512,
                                                             {1, 3, 5, 7, 9, 2, 4, 6, 8, 10})));

    scenario s = on_container("bootmender", disk);
    s.version = "2.11";
    s.expected_output = bootmender_dialogue("2.11", " Fixed! \r\n");
    scratch_folder scratch;
    expect_outcome(s, run_on_host(s, scratch.path()));

    const scratch_image& readable = disk.read_back();
    EXPECT_SAME_BYTES(readable.contents("::/IO.SYS"),
                      io_sys_image(io_sys_length, {patched_at(offset_211)}));
    EXPECT_EQ(readable.fsck_report(), "");
}

// A sector that ImageDisk could not read, or read with a data error, is no sector of zeros: the
// read of IO.SYS that reaches it fails with general failure (31).
class container_bad_sector : public testing::TestWithParam<imd_record> {};

TEST_P(container_bad_sector, fails_the_read_that_reaches_it) {
    container_disk disk(container_kind::imd);
    disk.make({{"IO.SYS", io_sys_image(io_sys_length, {unpatched_at(offset_211)}), 0x07}});
    std::vector<imd_track> tracks = imd_tracks_of(raw_of(read_bytes(disk.path()), rx50_shape), 80,
                                                  1, 10, 512, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    // IO.SYS begins at cluster 2, logical sector 32: its byte 13DAh lies in logical sector 41,
    // the second of track 4, which MS-DOS reads as the sector with ID 3.
    imd_sector& bad = tracks[4].sectors[2];
    ASSERT_EQ(bad.id, 3);
    bad.record = GetParam();
    write_bytes(disk.path(), imd_file(comment, tracks));

    scenario s = on_container("bootmender", disk);
    s.version = "2.11";
    scratch_folder scratch;
    outcome got = run_on_host(s, scratch.path());
    EXPECT_EQ(got.status, 255);
    EXPECT_NE(got.error.find(" DOS error code: 31\r\n  from function: 3F Read"), std::string::npos)
        << visible(got.error);
}

INSTANTIATE_TEST_SUITE_P(records, container_bad_sector,
                         testing::Values(imd_record::unavailable, imd_record::data_error),
                         [](const testing::TestParamInfo<imd_record>& info) {
                             return info.param == imd_record::unavailable ? "unavailable"
                                                                          : "data_error";
                         });

// A PC diskette in a container mounts by its parameter block.
TEST(container_pc_diskette, a_360k_imd_mounts_by_its_parameter_block) {
    scratch_image made(image_kind_of_size(360));
    made.put("::/IO.SYS", io_sys_image(io_sys_length, {unpatched_at(offset_205)}));
    ASSERT_EQ(made.mtools("mattrib", "+r +h +s ::/IO.SYS").status, 0);
    std::string path = made.folder() + "/pc.imd";
    write_bytes(path,
                container_of(read_bytes(made.path()), diskette_360k_shape, container_kind::imd));

    scenario s = on_image_as_drive_a("bootmender_on_a_pc_container", "bootmender", path);
    s.version = "2.05";
    s.expected_output = bootmender_dialogue("2.05", " Fixed! \r\n");
    scratch_folder scratch;
    expect_outcome(s, run_on_host(s, scratch.path()));

    write_bytes(made.path(), raw_of(read_bytes(path), diskette_360k_shape));
    EXPECT_SAME_BYTES(made.contents("::/IO.SYS"),
                      io_sys_image(io_sys_length, {patched_at(offset_205)}));
    EXPECT_EQ(made.fsck_report(), "");
}

// A container that LibDsk cannot read, one that holds no FAT volume, and a CP/M disk stop
// either program before it starts, with one line that names the setting, the file untouched,
// and LibDsk's process ended.
struct container_refusal {
    const char* name;
    std::string (*make)(const std::string& rainbow_imd);
    const char* reason;
};

void PrintTo(const container_refusal& r, std::ostream* os) {
    *os << r.name;
}

const container_refusal container_refusals[] = {
    {"cut_short", [](const std::string& imd) { return imd.substr(0, imd.size() / 2); },
     "LibDsk cannot read the imd container: it ends before its last track does"},
    {"no_fat_volume",
     [](const std::string&) {
         return container_of(std::string(diskette_360k_shape.bytes(), '\0'), diskette_360k_shape,
                             container_kind::td0);
     },
     "no FAT volume: the file begins with neither a boot sector nor a partition table"},
    {"cpm_disk",
     [](const std::string&) {
         // CP/M's directory on track 2 with one file in it, every other byte E5h, as CP/M
         // formats a disk.
         std::string raw(rx50_shape.bytes(), '\xE5');
         std::string entry = std::string(1, '\0') + "HELLO   COM" + std::string(3, '\0') + "\x01" +
                             "\x02" + std::string(15, '\0');
         raw.replace(20 * 512, entry.size(), entry);
         return container_of(raw, rx50_shape, container_kind::imd);
     },
     "the container holds a CP/M disk, not an MS-DOS one"},
};

using refusal_case = std::tuple<container_refusal, const char*>;

class container_refused : public testing::TestWithParam<refusal_case> {};

TEST_P(container_refused, stops_at_start_with_the_file_untouched) {
    auto [r, program] = GetParam();
    container_disk disk(container_kind::imd);
    disk.make({{"IO.SYS", io_sys_image(io_sys_length, {unpatched_at(offset_211)}), 0x07}});
    write_bytes(disk.path(), r.make(read_bytes(disk.path())));
    orphan_catcher orphans;
    expect_refused_at_start(on_container(program, disk), disk.path(), r.reason);
    EXPECT_EQ(orphans.left_behind(), std::vector<std::string>{}) << "LibDsk's process";
}

INSTANTIATE_TEST_SUITE_P(containers, container_refused,
                         testing::Combine(testing::ValuesIn(container_refusals),
                                          testing::Values("bootmender", "salvage")),
                         [](const testing::TestParamInfo<refusal_case>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param);
                         });

} // namespace
