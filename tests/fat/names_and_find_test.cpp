// Names resolved on an image, find-first's attribute matching and wildcards, and the attribute
// byte and stamp of entries.
#include <sys/stat.h>

#include "fat_fixture.h"

namespace {

// A root of every kind of entry: a label, a long name, hidden and system files, a
// subdirectory with two files.
class fat_names_test : public testing::Test {
  protected:
    // The order of these calls matters: the find tests expect names in directory order, which
    // follows the order the entries are made here. Mounting comes last, so the volume sees a root
    // that mtools has finished with. A failed ASSERT here keeps the test body from running.
    void SetUp() override {
        image =
            std::make_unique<scratch_image>(image_kind{"labelled_360K", 360, "-F 12 -n WORK", 0});
        image->put("::/README.TXT", "read me\r\n");
        image->put("::/IO.SYS", "io");
        image->put("::/HIDDEN.DAT", "hidden");
        image->put("::/NOEXT", "no extension");
        // The name doesn't fit eight and three characters, so it also gets the short name
        // LONGNA~1.TXT, which is the one the tests look up.
        image->put("::/Long name.txt", "long");
        ASSERT_EQ(image->mtools("mmd", "::/TMP").status, 0);
        image->put("::/TMP/A.TXT", "a");
        image->put("::/TMP/B.DOC", "b");
        ASSERT_EQ(image->mtools("mattrib", "+r +s +h ::/IO.SYS").status, 0);
        ASSERT_EQ(image->mtools("mattrib", "+h ::/HIDDEN.DAT").status, 0);
        std::string reason;
        volume = mount_image(image->path(), reason);
        ASSERT_NE(volume, nullptr) << reason;
    }

    // Members are destroyed in reverse order, so the volume goes before the image it was mounted
    // from.
    std::unique_ptr<scratch_image> image;
    std::unique_ptr<fat::volume> volume;
};

struct path_case {
    const char* path;
    dos_error expected;
};

// The error depends on which part of the path fails. A middle part that is missing or is a file,
// or a ".." above the root, gives path not found; only a missing last part gives file not found.
// TMP exists but can't be opened as a file, so access is denied.
TEST_F(fat_names_test, paths_resolve_as_on_ms_dos) {
    const path_case cases[] = {
        {"README.TXT", dos_ok},
        {"readme.txt", dos_ok},
        {"./README.TXT", dos_ok},
        {"TMP/../README.TXT", dos_ok},
        {"TMP/./A.TXT", dos_ok},
        {"LONGNA~1.TXT", dos_ok},
        {"../README.TXT", dos_path_not_found},
        {"TMP/../../README.TXT", dos_path_not_found},
        {"NOPE/A.TXT", dos_path_not_found},
        {"README.TXT/A.TXT", dos_path_not_found},
        {"MISSING.TXT", dos_file_not_found},
        {"TOOLONGNAME.TXT", dos_file_not_found},
        {"WORK", dos_file_not_found}, // the label is no file
        {"TMP", dos_access_denied},
    };
    for (const path_case& c : cases) {
        std::unique_ptr<fat::file> file;
        EXPECT_EQ(volume->open(dos_path_of(c.path), 0, file), c.expected) << c.path;
    }
    EXPECT_EQ(volume->check_directory(dos_path_of("TMP")), dos_ok);
    // An empty path stands for the root, which is a directory like TMP.
    EXPECT_EQ(volume->check_directory({}), dos_ok);
    EXPECT_EQ(volume->check_directory(dos_path_of("README.TXT")), dos_path_not_found);
    EXPECT_EQ(volume->check_directory(dos_path_of("TMP/..")), dos_ok);
    EXPECT_EQ(volume->check_directory(dos_path_of("..")), dos_path_not_found);
}

struct find_case {
    const char* pattern;
    // The search mask, which widens the result rather than filtering it: hidden, system and
    // directory entries appear only when their bits are set. IO.SYS is both hidden and system, so
    // 0x02 doesn't show it and 0x06 does. Bits 0x21 add nothing, and 0x08 alone gives just the
    // label.
    uint8_t attributes;
    const char* found; // names in directory order; an error code's number when none
};

// Runs a whole search and puts the result in one string. A failing first call gives just its code,
// so "2" is a plain name not found and "18" a wildcard without a match.
std::string find_all(fat::volume& volume, const find_case& c) {
    fat::search state;
    found_file found;
    dos_error e = volume.find_first(dos_path_of(c.pattern), c.attributes, state, found);
    if (e != dos_ok)
        return std::to_string(e);
    std::string names = found.name;
    while ((e = volume.find_next(state, found)) == dos_ok)
        names += " " + found.name;
    // Running out of files is the normal end. Another error is appended to the names, so the
    // comparison fails and shows the code.
    return e == dos_no_more_files ? names : names + " " + std::to_string(e);
}

TEST_F(fat_names_test, find_matches_attributes_and_wildcards) {
    const find_case cases[] = {
        {"*.*", 0x00, "README.TXT NOEXT LONGNA~1.TXT"},
        {"*.*", 0x21, "README.TXT NOEXT LONGNA~1.TXT"},
        {"*.*", 0x02, "README.TXT HIDDEN.DAT NOEXT LONGNA~1.TXT"},
        {"*.*", 0x06, "README.TXT IO.SYS HIDDEN.DAT NOEXT LONGNA~1.TXT"},
        {"*.*", 0x16, "README.TXT IO.SYS HIDDEN.DAT NOEXT LONGNA~1.TXT TMP"},
        {"*.*", 0x08, "WORK"},
        {"*", 0x10, "NOEXT TMP"},
        {"?EADME.*", 0x00, "README.TXT"},
        {"readme.txt", 0x00, "README.TXT"},
        {"IO.SYS", 0x00, "2"},
        {"IO.SYS", 0x06, "IO.SYS"},
        {"*.XYZ", 0x00, "18"},
        {"TMP/*.TXT", 0x00, "A.TXT"},
        {"TMP/*.*", 0x10, ". .. A.TXT B.DOC"},
        {"TMP/../*.D?T", 0x02, "HIDDEN.DAT"},
        {"NOPE/*.*", 0x00, "3"},
    };
    // The mask is cast for the message because a uint8_t would print as a character.
    for (const find_case& c : cases)
        EXPECT_EQ(find_all(*volume, c), c.found)
            << c.pattern << " with " << static_cast<int>(c.attributes);
}

TEST_F(fat_names_test, find_gives_the_entry) {
    fat::search state;
    found_file found;
    ASSERT_EQ(volume->find_first(dos_path_of("IO.SYS"), 0x06, state, found), dos_ok);
    // 0x27 is 0x01 read-only, 0x02 hidden and 0x04 system from mattrib, plus the archive bit 0x20
    // that the copied file already had.
    EXPECT_EQ(found.attributes, 0x27);
    EXPECT_EQ(found.size, 2u);
}

TEST_F(fat_names_test, the_attribute_byte_is_the_entry_s) {
    uint8_t attributes = 0;
    ASSERT_EQ(volume->get_attributes(dos_path_of("IO.SYS"), attributes), dos_ok);
    EXPECT_EQ(attributes, 0x27);
    ASSERT_EQ(volume->get_attributes(dos_path_of("TMP"), attributes), dos_ok);
    EXPECT_EQ(attributes, 0x10);

    // The new byte replaces the old one whole: HIDDEN.DAT loses its hidden and archive bits, and
    // "R" is all that is left below.
    EXPECT_EQ(volume->set_attributes(dos_path_of("HIDDEN.DAT"), 0x01), dos_ok);
    // For a directory the directory bit 0x10 may be given along with hidden. The same bit on a
    // file is refused, as is the label bit 0x08.
    EXPECT_EQ(volume->set_attributes(dos_path_of("TMP"), 0x12), dos_ok);
    EXPECT_EQ(volume->set_attributes(dos_path_of("README.TXT"), 0x10), dos_access_denied);
    EXPECT_EQ(volume->set_attributes(dos_path_of("README.TXT"), 0x08), dos_access_denied);
    EXPECT_EQ(volume->set_attributes(dos_path_of("MISSING"), 0x00), dos_file_not_found);
    volume.reset();
    EXPECT_EQ(image->attributes("::/HIDDEN.DAT"), "R");
    EXPECT_EQ(image->attributes("::/TMP"), "H");
    EXPECT_EQ(image->fsck_report(), "");
}

TEST_F(fat_names_test, read_only_files_and_directories_are_not_changed) {
    std::unique_ptr<fat::file> file;
    EXPECT_EQ(volume->open(dos_path_of("IO.SYS"), 2, file), dos_access_denied);
    EXPECT_EQ(volume->open(dos_path_of("IO.SYS"), 1, file), dos_access_denied);
    EXPECT_EQ(volume->open(dos_path_of("IO.SYS"), 0, file), dos_ok);
    // README.TXT is writable, so this refusal comes from the mode 3 itself and not from the
    // attributes.
    EXPECT_EQ(volume->open(dos_path_of("README.TXT"), 3, file), dos_invalid_access);
    EXPECT_EQ(volume->create(dos_path_of("IO.SYS"), 0, file), dos_access_denied);
    EXPECT_EQ(volume->create(dos_path_of("TMP"), 0, file), dos_access_denied);
    EXPECT_EQ(volume->create(dos_path_of("NEW.TXT"), 0x08, file), dos_access_denied);
    EXPECT_EQ(volume->create(dos_path_of("../NEW.TXT"), 0, file), dos_path_not_found);
    // A wildcard can't name a new file, and the error is path not found rather than access denied.
    EXPECT_EQ(volume->create(dos_path_of("NEW?.TXT"), 0, file), dos_path_not_found);
    EXPECT_EQ(volume->remove(dos_path_of("IO.SYS")), dos_access_denied);
    EXPECT_EQ(volume->remove(dos_path_of("TMP")), dos_access_denied);
    EXPECT_EQ(volume->remove(dos_path_of("WORK")), dos_file_not_found);
    // An open file stays until it is closed.
    ASSERT_EQ(volume->open(dos_path_of("README.TXT"), 0, file), dos_ok);
    EXPECT_EQ(volume->remove(dos_path_of("README.TXT")), dos_access_denied);
    // Destroying the object is enough to release the file, without a call to close(); the same
    // removal then succeeds.
    file.reset();
    EXPECT_EQ(volume->remove(dos_path_of("README.TXT")), dos_ok);
}

TEST_F(fat_names_test, a_created_file_takes_the_attributes_given) {
    std::unique_ptr<fat::file> file;
    ASSERT_EQ(volume->create(dos_path_of("tmp/new.txt"), 0x07, file), dos_ok);
    write_all(*file, "x");
    ASSERT_EQ(file->close(), dos_ok);
    volume.reset();
    // The archive bit is there although 0x07 didn't ask for it.
    EXPECT_EQ(image->attributes("::/TMP/NEW.TXT"), "A  SHR");
    // The new file is hidden, so mdir needs -a to list it. The lower-case path must have been
    // stored in upper case.
    std::string listing = image->mtools("mdir", "-a ::/TMP").output;
    EXPECT_NE(listing.find("NEW      TXT"), std::string::npos) << listing;
    EXPECT_EQ(image->fsck_report(), "");
}

TEST_F(fat_names_test, stamps_are_the_entry_s_date_and_time) {
    // The volume is closed while mtools changes the image, and mounted again afterwards.
    volume.reset();
    std::string host = image->folder() + "/old.txt";
    write_bytes(host, "old");
    ASSERT_EQ(run_tool("touch -d '1999-12-31 23:58:20' " + shell_quoted(host)).status, 0);
    ASSERT_EQ(image->mtools("mcopy -m", shell_quoted(host) + " ::/OLD.TXT").status, 0);
    std::string reason;
    volume = mount_image(image->path(), reason);
    ASSERT_NE(volume, nullptr) << reason;

    std::unique_ptr<fat::file> file;
    ASSERT_EQ(volume->open(dos_path_of("OLD.TXT"), 0, file), dos_ok);
    dos_file_time stamp = file->stamp();
    // The year counts from 1980, so 1999 is 19, above four bits of month and five of day.
    EXPECT_EQ(stamp.date, 19 << 9 | 12 << 5 | 31);
    // Seconds are stored in units of two, so 20 becomes 10; an odd second wouldn't survive.
    EXPECT_EQ(stamp.time, 23 << 11 | 58 << 5 | 10);
    ASSERT_EQ(file->close(), dos_ok);

    // A stamp given to a file that is not written is stored, and the archive bit left alone.
    ASSERT_EQ(volume->set_attributes(dos_path_of("OLD.TXT"), 0x00), dos_ok);
    ASSERT_EQ(volume->open(dos_path_of("OLD.TXT"), 0, file), dos_ok);
    ASSERT_EQ(file->set_stamp(test_stamp), dos_ok);
    ASSERT_EQ(file->close(), dos_ok);
    volume.reset();
    std::string listing = image->mtools("mdir", "::/OLD.TXT").output;
    EXPECT_NE(listing.find("OLD      TXT         3 2001-02-03   4:05"), std::string::npos)
        << listing;
    // The archive bit was cleared before the stamp was set, so an empty result shows that closing
    // didn't set it again.
    EXPECT_EQ(image->attributes("::/OLD.TXT"), "");
}

// Names on the disk in lower case (another system wrote them) are found all the same.
TEST_F(fat_names_test, names_on_the_disk_match_without_regard_to_case) {
    volume.reset();
    std::string root = read_bytes(image->path(), 0, 64 * 1024);
    // An entry's name is eleven bytes padded with spaces, here five letters and six spaces. Only
    // the letters are patched, so the padding stays.
    size_t at = root.find("NOEXT      ");
    ASSERT_NE(at, std::string::npos);
    image->patch(at, "noext");
    std::string reason;
    volume = mount_image(image->path(), reason);
    ASSERT_NE(volume, nullptr) << reason;
    std::unique_ptr<fat::file> file;
    ASSERT_EQ(volume->open(dos_path_of("NOEXT"), 0, file), dos_ok);
    EXPECT_EQ(read_all(*file), "no extension");
}

} // namespace
