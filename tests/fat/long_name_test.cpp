// Long names that other systems wrote (VFAT's slots before an 8.3 entry, which mtools makes for
// any name that is not upper-case 8.3): they stay the file's while it lives, go when it goes,
// and never pass to a file made later. fsck.fat counts a slot left behind as an orphan.
#include "fat_fixture.h"

namespace {

constexpr uint8_t read_write_mode = 2;

std::string bare_listing(const scratch_image& image, const std::string& folder) {
    return image.mtools("mdir", "-b " + shell_quoted(folder)).output;
}

TEST_P(fat_volume_test, a_removed_file_takes_its_long_name_with_it) {
    ASSERT_EQ(image->mtools("mmd", "::/TMP").status, 0);
    // Two slots and an entry each, so that one name lies across the edge of a directory
    // sector of 512 bytes (entries 14 to 16, after "." and "..").
    for (char n = '1'; n <= '6'; ++n)
        image->put(std::string("::/TMP/Long file name ") + n + ".txt", std::string(1, n));
    image->put("::/TMP/Zor70000.000", "temp");
    mount();
    for (const char* name : {"LONGFI~1.TXT", "LONGFI~5.TXT", "LONGFI~6.TXT", "ZOR70000.000"})
        ASSERT_EQ(volume->remove(dos_path_of(std::string("TMP/") + name)), dos_ok) << name;
    unmount();
    expect_image_sound();
    EXPECT_EQ(bare_listing(*image, "::/TMP"),
              "::/TMP/Long file name 2.txt\n::/TMP/Long file name 3.txt\n"
              "::/TMP/Long file name 4.txt\n");
}

// Slots that another program left live when it deleted their entry would name the next entry
// made in that place, when its 8.3 name is the same: a recovered file would be listed under
// the temp file's name.
TEST_P(fat_volume_test, a_new_entry_takes_no_long_name_left_behind) {
    ASSERT_EQ(image->mtools("mmd", "::/TMP").status, 0);
    // Empty, so that the delete has no cluster to free.
    image->put("::/TMP/Zor70000.000", "");
    std::string bytes = read_bytes(image->path());
    size_t entry = bytes.find("ZOR70000000");
    ASSERT_NE(entry, std::string::npos);
    image->patch(entry - image->volume_offset(), "\xE5");
    ASSERT_NE(image->fsck_report(), "") << "the slots left behind";
    mount();
    std::unique_ptr<fat::file> file;
    ASSERT_EQ(volume->create(dos_path_of("TMP/ZOR70000.000"), 0, file), dos_ok);
    write_all(*file, "recovered");
    EXPECT_EQ(file->close(), dos_ok);
    unmount();
    EXPECT_EQ(bare_listing(*image, "::/TMP"), "::/TMP/ZOR70000.000\n");
    EXPECT_EQ(image->contents("::/TMP/ZOR70000.000"), "recovered");
    expect_image_sound();
}

TEST_P(fat_volume_test, a_file_rewritten_in_place_keeps_its_long_name) {
    ASSERT_EQ(image->mtools("mmd", "::/TMP").status, 0);
    image->put("::/TMP/Zor70000.000", "temp file");
    mount();
    std::unique_ptr<fat::file> file;
    ASSERT_EQ(volume->open(dos_path_of("TMP/ZOR70000.000"), read_write_mode, file), dos_ok);
    write_all(*file, "TEMP");
    EXPECT_EQ(file->close(), dos_ok);
    ASSERT_EQ(volume->set_attributes(dos_path_of("TMP/ZOR70000.000"), 0x01), dos_ok);
    ASSERT_EQ(volume->set_attributes(dos_path_of("TMP/ZOR70000.000"), 0x20), dos_ok);
    file.reset(); // an open file holds the volume
    unmount();
    EXPECT_EQ(bare_listing(*image, "::/TMP"), "::/TMP/Zor70000.000\n");
    EXPECT_EQ(image->contents("::/TMP/Zor70000.000"), "TEMP file");
    expect_image_sound();

    mount();
    ASSERT_EQ(volume->create(dos_path_of("TMP/ZOR70000.000"), 0, file), dos_ok);
    write_all(*file, "created over");
    EXPECT_EQ(file->close(), dos_ok);
    unmount();
    EXPECT_EQ(bare_listing(*image, "::/TMP"), "::/TMP/Zor70000.000\n");
    EXPECT_EQ(image->contents("::/TMP/Zor70000.000"), "created over");
    expect_image_sound();
}

} // namespace
