// The temp file name rule: the checksum of the lost file's name and the path built from it.
#include <gtest/gtest.h>
#include <string>

#include "temp_file_name.h"

namespace {

struct checksum_case {
    const char* name;
    unsigned checksum;
};

TEST(name_checksum, counts_only_the_trailing_letters_digits_and_points) {
    const checksum_case cases[] = {
        {"NOTES.TXT", 7},           // 695
        {"notes.txt", 7},           // letters of either case differ by 32
        {"C:\\DOCS\\NOTES.TXT", 7}, // the scan stops at the backslash
        {"A:/DOCS/NOTES.TXT", 7},
        {"C:NOTES.TXT", 7},
        {"my_file.txt", 0xe}, // file.txt alone: 814
        {"-d", 4},
        {"A.TXT", 0xf},
        {"", 0},
        {"DOCS\\", 0},
        {"C:", 0},
        {"NOTES.TX\x80", 0},
        {"\xe9t\xe9.TXT", 0xe}, // ".TXT": 302
        {"0", 0},               // 48
        {"1", 1},
    };
    for (const checksum_case& c : cases)
        EXPECT_EQ(c.checksum, name_checksum(c.name)) << c.name;
}

struct path_case {
    const char* directory;
    const char* lost_file;
    uint16_t serial_number;
    uint16_t device_number;
    const char* path;
};

// A backslash is added unless the directory is empty or ends in a backslash, slash or colon. The
// serial number fills four hexadecimal digits and the device number at least three, so 0x56 gives
// "056" and 0xcafe gives "cafe".
TEST(temp_file_name, joins_the_temp_directory_and_the_name) {
    const path_case cases[] = {
        {"C:\\TMP", "NOTES.TXT", 0, 2, "C:\\TMP\\zor70000.002"},
        {"C:\\TMP\\", "NOTES.TXT", 0, 2, "C:\\TMP\\zor70000.002"},
        {"C:", "NOTES.TXT", 0, 2, "C:zor70000.002"},
        {"", "NOTES.TXT", 0, 2, "zor70000.002"},
        {"/tmp/", "NOTES.TXT", 0, 2, "/tmp/zor70000.002"},
        {"", "my_file.txt", 0, 0, "zore0000.000"},
        {"", "C:\\DOCS\\NOTES.TXT", 0, 2, "zor70000.002"},
        {"", "x", 0x1234, 0x56, "zor81234.056"},
        {"", "x", 0xbeef, 0xcafe, "zor8beef.cafe"},
        {"C:\\TEMPDIR1\\TEMPDIR2\\TEMPDIR3", "A.TXT", 0xffff, 0xffff,
         "C:\\TEMPDIR1\\TEMPDIR2\\TEMPDIR3\\zorfffff.ffff"},
    };
    for (const path_case& c : cases) {
        temp_path_buffer path{};
        temp_file_name(c.directory, c.lost_file, c.serial_number, c.device_number, path);
        EXPECT_EQ(std::string(c.path), std::string(path.bytes))
            << c.directory << " + " << c.lost_file;
    }
}

} // namespace
