// salvage given the file of an image drive as a lost file on the folder drive that holds it:
// the image is no file to recover into, and stays as it was, byte for byte.
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#include "drives.h"
#include "expect.h"
#include "fat_image.h"
#include "host_runner.h"
#include "temp_file_builder.h"

namespace fs = std::filesystem;

namespace {

TEST(image_in_a_folder, salvage_into_the_image_of_drive_a_keeps_the_image_and_the_temp_file) {
    scratch_folder scratch;
    scratch_image made(image_kinds[1]);
    made.put("::/KEEP.TXT", "kept on the image");
    std::string image = read_bytes(made.path());
    std::string temp = temp_file_builder().table({1}).block(1, "text\n").bytes();

    // The temp file of C:\DISK.IMG is zor60000.002; the image is the older, so nothing is asked.
    scenario s;
    s.name = "salvage_into_an_image";
    s.program = "salvage";
    s.arguments = {"C:\\DISK.IMG"};
    s.environment = {{"MSDOS_DRIVE_A", (drive_folder(scratch.path(), 'C') / "DISK.IMG").string()},
                     {"TMP", "C:\\TMP"}};
    s.before = {file("DISK.IMG", image, -100), folder("TMP"), file("TMP/zor60000.002", temp)};
    s.expected_error = "C:\\DISK.IMG: Permission denied\r\n";
    s.expected_files = s.before;
    expect_outcome(s, run_on_host(s, scratch.path()));
}

} // namespace
