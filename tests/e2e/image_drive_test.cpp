// Both programs on a disk image drive: A is a 360 KB diskette image made with mkfs.fat and
// filled with mtools; what the run leaves is read back with mtools and judged by fsck.fat.
#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "expect.h"
#include "host_runner.h"
#include "image_drives.h"
#include "io_sys_image.h"
#include "line_ends.h"
#include "same_bytes.h"
#include "temp_file_builder.h"

namespace {

const image_kind& diskette_360K = image_kinds[1];

// A run with drive A the image and current, and an empty folder as drive C.
scenario on_image(const std::string& program, const scratch_image& image) {
    return on_image_as_drive_a(program + "_on_an_image", program, image.path());
}

std::string listing(const std::vector<drive_file>& files) {
    std::string text;
    for (const drive_file& f : files) {
        char attributes[8];
        std::snprintf(attributes, sizeof attributes, " %02X ", f.attributes);
        text += f.path + attributes + visible(f.bytes) + "\n";
    }
    return text;
}

TEST(image_drive, salvage_recovers_a_file_whose_temp_file_is_in_a_tmp) {
    scratch_folder scratch;
    scratch_image image(diskette_360K);
    std::string text = text_without_nul(3000, 'a');
    std::string temp = temp_file_in_three_blocks(text);
    fill_image(image, {folder("TMP"), file("NOTES.TXT", "old text\r\n", -100),
                       file("TMP/zor70000.000", temp, 100), file("KEEP.TXT", "kept")});
    uint64_t size = size_of_file(image.path());
    std::string reserved = image.reserved_bytes();

    scenario s = on_image("salvage", image);
    s.arguments = {"NOTES.TXT"};
    s.environment.push_back({"TMP", "A:\\TMP"});
    s.expected_files = {}; // drive C stays empty
    expect_outcome(s, run_on_host(s, scratch.path()));

    EXPECT_EQ(
        listing(read_image(image)),
        listing({file("KEEP.TXT", "kept"), file("NOTES.TXT", with_crlf(text)), folder("TMP")}));
    EXPECT_EQ(image.fsck_report(), "");
    EXPECT_EQ(size_of_file(image.path()), size);
    EXPECT_SAME_BYTES(image.reserved_bytes(), reserved);
}

// A FAT32 volume whose backup boot sector differs: mounted by the boot sector, the backup left
// as it is, and one line says so before the run goes on as on any other volume.
TEST(image_drive, a_backup_boot_sector_that_differs_is_said_at_start) {
    scratch_folder scratch;
    scratch_image image(image_kinds[7]);
    std::string text = text_without_nul(3000, 'b');
    fill_image(image, {folder("TMP"), file("TMP/zor70000.000", temp_file_in_three_blocks(text))});
    uint64_t backup = 6 * uint64_t{image.sector_size()};
    image.patch(backup + 3, "OTHERSYS");
    std::string backup_bytes = read_bytes(image.path(), backup, image.sector_size());

    scenario s = on_image("salvage", image);
    s.arguments = {"NOTES.TXT"};
    s.environment.push_back({"TMP", "A:\\TMP"});
    s.expected_files = {};
    s.expected_error = "msdos: MSDOS_DRIVE_A=" + image.path() +
                       ": the backup boot sector (sector 6) differs from the boot sector; the "
                       "volume is mounted by the boot sector\n";
    expect_outcome(s, run_on_host(s, scratch.path()));

    EXPECT_EQ(image.contents("::/NOTES.TXT"), with_crlf(text));
    // fsck.fat finds the difference, and nothing else: the version, four lines of the
    // difference, the summary.
    std::string fsck = image.fsck_report();
    EXPECT_NE(fsck.find("\nThere are differences between boot sector and its backup.\n"),
              std::string::npos)
        << fsck;
    EXPECT_EQ(std::count(fsck.begin(), fsck.end(), '\n'), 6) << fsck;
    EXPECT_EQ(read_bytes(image.path(), backup, image.sector_size()), backup_bytes);
}

// The patch rewrites two bytes of IO.SYS where they lie, and the attributes of its entry; the
// rest of the image, byte for byte, is as it was.
TEST(image_drive, bootmender_patches_io_sys_in_place) {
    scratch_folder scratch;
    scratch_image image(diskette_360K);
    std::string io_sys = io_sys_image(0x2400, {unpatched_at(offset_211)});
    fill_image(image, {file_with_attributes("IO.SYS", io_sys, 0x07),
                       file_with_attributes("MSDOS.SYS", "msdos", 0x07),
                       file("COMMAND.COM", std::string(5000, 'c'))});
    std::string clusters = image.clusters("::/IO.SYS");
    std::string before = read_bytes(image.path());

    scenario s = on_image("bootmender", image);
    s.version = "2.11";
    s.expected_output = "\r\n"
                        "This program fixes a bug in \"raw\" console output on the DEC Rainbow "
                        "100.\r\n"
                        "It is needed for all versions of Rainbow 100 MS-DOS distributed by "
                        "DEC.\r\n"
                        "It must be run from ALL disks from which MS-DOS is booted up.\r\n"
                        "\r\n"
                        "You are now running MS-DOS version 2.11\r\n"
                        "Preparing to patch IO.SYS on drive A:\r\n"
                        "\r\n"
                        " Fixed! \r\n";
    expect_outcome(s, run_on_host(s, scratch.path()));

    std::string patched = io_sys_image(0x2400, {patched_at(offset_211)});
    EXPECT_EQ(image.contents("::/IO.SYS"), patched);
    EXPECT_EQ(image.attributes("::/IO.SYS"), "SHR");
    EXPECT_EQ(image.clusters("::/IO.SYS"), clusters);
    EXPECT_EQ(image.fsck_report(), "");

    std::string after = read_bytes(image.path());
    size_t entry = before.find("IO      SYS");
    ASSERT_NE(entry, std::string::npos);
    std::vector<uint64_t> pair;
    for (uint64_t at : changed_bytes(before, after))
        if (at < entry || at >= entry + 32)
            pair.push_back(at);
    ASSERT_EQ(pair.size(), 2u);
    EXPECT_EQ(pair[1], pair[0] + 1);
    EXPECT_EQ(before.substr(pair[0], 2), "\x56\xAC");
    EXPECT_EQ(after.substr(pair[0], 2), "\xAC\x56");
    EXPECT_EQ(after.size(), before.size());
}

} // namespace
