// Function 43h: the attribute byte in user.DOSATTRIB, read-only mirrored in the write
// permission.
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <sys/stat.h>
#include <sys/xattr.h>

#include "host_fixture.h"

namespace fs = std::filesystem;

namespace {

// Sets and reads DOS attributes through function 43h and checks them against what the host's file
// holds: the text in the extended attribute and the permission bits. The fixture makes one
// writable file and skips its tests where such attributes are not kept. Some tests go from DOS to
// the host and back, others prepare the host's state first and read it through DOS. The rest cover
// enforcement of read-only, refused values and a file system without extended attributes.
const char attribute_name[] = "user.DOSATTRIB";

std::string stored_text(const fs::path& p) {
    char text[64];
    // getxattr adds no terminator, so the text is built from the returned length and bytes after a
    // NUL stay visible.
    ssize_t n = getxattr(p.c_str(), attribute_name, text, sizeof text);
    return n < 0 ? "(none)" : std::string(text, static_cast<size_t>(n));
}

mode_t mode_of(const fs::path& p) {
    struct stat st;
    EXPECT_EQ(stat(p.c_str(), &st), 0);
    return st.st_mode & 07777;
}

class attributes : public host_dos_test {
  protected:
    void SetUp() override {
        host_dos_test::SetUp();
        file_ = make_file("C/file.txt", "bytes");
        // Sets the mode whatever the umask was, as a later test expects exactly 0644 after
        // read-only is cleared.
        chmod(file_.c_str(), 0644);
        if (!keeps_extended_attributes(file_))
            GTEST_SKIP() << "the scratch folder's file system keeps no user extended attributes";
    }
    fs::path file_;
};

class attribute_round_trip : public attributes, public testing::WithParamInterface<uint8_t> {};

TEST_P(attribute_round_trip, is_stored_as_text_and_mirrored_in_the_write_permission) {
    uint8_t value = GetParam();
    ASSERT_TRUE(dos_set_attributes(dos_name("\\FILE.TXT"), value).ok());
    dos_result got = dos_get_attributes(dos_name("\\FILE.TXT"));
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(got.value, value);
    char expected[8];
    // No padding to two digits: 0x01 is stored as "0x1" and 0x00 as "0x0".
    std::snprintf(expected, sizeof expected, "0x%x", value);
    EXPECT_EQ(stored_text(file_), expected);
    if (value & attribute::read_only) {
        // Read-only takes the write permission from owner, group and others alike; without it only
        // the owner's is sure to be there.
        EXPECT_EQ(mode_of(file_) & 0222, 0u);
    } else {
        EXPECT_NE(mode_of(file_) & S_IWUSR, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(host, attribute_round_trip,
                         testing::Values(0x00, 0x01, 0x02, 0x04, 0x06, 0x20, 0x21, 0x27));

struct host_state_case {
    const char* label;
    const char* stored; // the extended attribute's bytes, or nullptr for none
    // Given apart from the text because a value may hold NULs: the row with a record after its
    // text has 9 bytes, of which strlen would count 4.
    size_t stored_length;
    mode_t mode;
    bool folder;
    uint8_t expected;
};

// Test listings name a case by its label.
void PrintTo(const host_state_case& c, std::ostream* os) {
    *os << c.label;
}

// Without a usable stored byte a file reads as 0x20 and a folder as 0x10. A stored byte replaces
// that default, but a missing write permission still adds 0x01: "0x20" with mode 0444 gives 0x21.
// The directory bit follows the host alone, so "0x30" on a file gives 0x20 and "0x2" on a folder
// 0x12. Bit 0x08 is dropped: 0X2A gives 0x22.
const host_state_case host_state_cases[] = {
    {"plain_file", nullptr, 0, 0644, false, 0x20},
    {"plain_folder", nullptr, 0, 0755, true, 0x10},
    {"host_read_only", nullptr, 0, 0444, false, 0x21},
    {"stored_hidden", "0x22", 4, 0644, false, 0x22},
    {"stored_read_only_though_writable", "0x1", 3, 0644, false, 0x01},
    {"stored_plain_but_not_writable", "0x20", 4, 0444, false, 0x21},
    {"stored_folder_hidden", "0x12", 4, 0755, true, 0x12},
    {"directory_bit_from_the_host", "0x30", 4, 0644, false, 0x20},
    {"folder_without_stored_bit", "0x2", 3, 0755, true, 0x12},
    {"upper_case_hex", "0X2A", 4, 0644, false, 0x22},
    {"text_followed_by_a_record", "0x22\0\3\0\0\0", 9, 0644, false, 0x22},
    {"not_our_form", "hidden", 6, 0644, false, 0x20},
};

class attributes_from_the_host : public attributes,
                                 public testing::WithParamInterface<host_state_case> {};

TEST_P(attributes_from_the_host, combine_the_stored_byte_and_the_permission) {
    const host_state_case& c = GetParam();
    fs::path p = c.folder ? make_folder("C/thing") : make_file("C/thing");
    // Must come before the chmod: without root, a user attribute cannot be set on a file that has
    // lost its write permission.
    if (c.stored != nullptr) {
        ASSERT_EQ(setxattr(p.c_str(), attribute_name, c.stored, c.stored_length, 0), 0);
    }
    chmod(p.c_str(), c.mode);
    dos_result got = dos_get_attributes(dos_name("\\THING"));
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(got.value, c.expected);
}

INSTANTIATE_TEST_SUITE_P(host, attributes_from_the_host, testing::ValuesIn(host_state_cases),
                         [](const testing::TestParamInfo<host_state_case>& info) {
                             return std::string(info.param.label);
                         });

TEST_F(attributes, read_only_is_enforced_until_cleared) {
    ASSERT_TRUE(dos_set_attributes(dos_name("\\FILE.TXT"), attribute::read_only).ok());
    EXPECT_EQ(dos_open(dos_name("\\FILE.TXT"), open_mode::read_write).error, dos_access_denied);
    // Linux lets a file without write permission be unlinked if its folder is writable, so this
    // refusal has to come from the DOS layer.
    EXPECT_EQ(dos_remove(dos_name("\\FILE.TXT")).error, dos_access_denied);
    ASSERT_TRUE(dos_set_attributes(dos_name("\\FILE.TXT"), attribute::archive).ok());
    // Clearing gives the write permission back to the owner only, not to group and others.
    EXPECT_EQ(mode_of(file_), 0644u);
    dos_result opened = dos_open(dos_name("\\FILE.TXT"), open_mode::read_write);
    ASSERT_TRUE(opened.ok());
    dos_close(opened.value);
    EXPECT_TRUE(dos_remove(dos_name("\\FILE.TXT")).ok());
}

TEST_F(attributes, a_folder_keeps_its_directory_bit) {
    fs::path folder = make_folder("C/DOCS");
    ASSERT_TRUE(dos_set_attributes(dos_name("\\DOCS"), attribute::hidden).ok());
    EXPECT_EQ(dos_get_attributes(dos_name("\\docs")).value, 0x12);
    // The stored text includes the directory bit although only hidden, 0x02, was asked for.
    EXPECT_EQ(stored_text(folder), "0x12");
}

TEST_F(attributes, refuses_what_cannot_be_set) {
    ASSERT_TRUE(dos_set_attributes(dos_name("\\FILE.TXT"), attribute::hidden).ok());
    // 0x121 does not fit a byte. Its low byte 0x21 could be set, so the whole word has to be
    // checked before it is cut.
    for (uint16_t bad : {0x08, 0x10, 0x40, 0x121})
        EXPECT_EQ(dos_set_attributes(dos_name("\\FILE.TXT"), bad).error, dos_access_denied) << bad;
    // The hidden bit set first is still there, so a refused call changes nothing.
    EXPECT_EQ(dos_get_attributes(dos_name("\\FILE.TXT")).value, attribute::hidden);
    EXPECT_EQ(dos_get_attributes(dos_name("\\NOPE.TXT")).error, dos_file_not_found);
    EXPECT_EQ(dos_set_attributes(dos_name("\\NOPE\\X"), 0).error, dos_path_not_found);
    near_span name = dos_name("\\FILE.TXT");
    // Function 43h knows only 00h, get, and 01h, set.
    EXPECT_EQ(dos_request(0x4302, 0, 0, name.offset).ax, dos_invalid_function);
}

// ramfs keeps no extended attributes; read-only must still hold there.
TEST_F(attributes, without_extended_attributes_read_only_still_holds) {
    scoped_mount bare(make_folder("C/BARE"), "ramfs", "");
    if (!bare.mounted())
        GTEST_SKIP() << "ramfs cannot be mounted here (the test needs root)";
    // Made after the mount, so that the file lies on the ramfs and not in the folder hidden
    // beneath it.
    make_file("C/BARE/F.TXT", "x");
    EXPECT_TRUE(dos_set_attributes(dos_name("\\BARE\\F.TXT"), attribute::read_only).ok());
    EXPECT_EQ(dos_get_attributes(dos_name("\\BARE\\F.TXT")).value, 0x21);
    EXPECT_EQ(dos_open(dos_name("\\BARE\\F.TXT"), open_mode::write).error, dos_access_denied);
    EXPECT_TRUE(dos_set_attributes(dos_name("\\BARE\\F.TXT"), 0).ok());
    // The 0 just set cannot be stored here, so the file reads as the default 0x20, unlike in the
    // round trip, where 0x00 comes back as 0x00.
    EXPECT_EQ(dos_get_attributes(dos_name("\\BARE\\F.TXT")).value, 0x20);
}

} // namespace
