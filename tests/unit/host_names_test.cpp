// MS-DOS names as the host resolves them, seen through open and create.
#include <filesystem>
#include <ostream>
#include <unistd.h>

#include "host/host_dos.h"
#include "host_fixture.h"

namespace fs = std::filesystem;

namespace {

// Every file holds its own place in the scratch folder, so a read tells which one was opened.
class names : public host_dos_test {
  protected:
    void SetUp() override {
        host_dos_test::SetUp();
        // DATA.BIN and data.bin differ in case alone, so the scratch folder needs a file system
        // that tells case apart. CC lies beside C so that its path starts with the same characters
        // as the path of the drive's root.
        for (const char* file :
             {"C/io.sys", "C/DATA.BIN", "C/data.bin", "C/NOEXT", "C/DOCS/Readme.txt",
              "C/DOCS/OLD/note.txt", "C/LONGFILE.TEX", "C/LONGFOLD/IN.TXT", "A/A.TXT",
              "outside/SECRET.TXT", "CC/SECRET.TXT"})
            make_file(file, file);
        // A relative target counts from the folder that holds the link, so this leads from C to
        // the folder outside beside it.
        fs::create_directory_symlink("../outside", host("C/ESCAPE"));
        // Leads to the scratch folder itself, the parent of the drive's root, from which both C
        // and outside can be reached.
        fs::create_directory_symlink("..", host("C/UP"));
        fs::create_symlink("../outside/SECRET.TXT", host("C/esc.txt"));
        // The target does not exist, and must not: a create that followed the link would make it,
        // outside the drive.
        fs::create_symlink("../outside/NEW.TXT", host("C/DANGLE"));
        fs::create_directory_symlink("DOCS", host("C/LINKED"));
        fs::create_directory_symlink(host("C/DOCS"), host("C/ABSOLUTE"));
        // Goes up from C/DOCS to C and down to C/DOCS/OLD. It holds a ".." but never leaves the
        // drive, so it has to work.
        fs::create_directory_symlink("../DOCS/OLD", host("C/DOCS/BACK"));
        fs::create_directory_symlink(host("outside"), host("C/ABSOUT"));
        // The root spelt other ways: with the leading slash doubled, by a link to it such as
        // MSDOS_DRIVE_C may name, and from its parent.
        fs::create_directory_symlink("/" + host("C/DOCS").string(), host("C/SLASHES"));
        fs::create_directory_symlink("C", host("C_NAME"));
        // The text of this target runs through C_NAME and does not start with the path of C,
        // though it ends in C/DOCS. Comparing the texts alone would refuse it.
        fs::create_directory_symlink(host("C_NAME/DOCS"), host("C/BY_NAME"));
        // Steps out to the scratch folder and back into C within one target. What counts for a
        // link is where it ends, so this one is allowed.
        fs::create_directory_symlink("../C/DOCS", host("C/AROUND"));
        // The opposite trap: the target's path starts with the characters of the root's path, "C"
        // being the start of "CC", but lies outside it.
        fs::create_symlink(host("CC/SECRET.TXT"), host("C/SIBLING"));
    }
};

struct name_case {
    // Becomes part of the test's name in GoogleTest, so it must be unique in the table and hold
    // only letters, digits and underscores.
    const char* label;
    const char* dos_name;
    const char* current_directory;
    // Relative to the scratch folder and, as each file holds its own place, also the very text
    // that a read must give.
    const char* opens; // the file it names, or nullptr
    // Compared only when `opens` is nullptr; the other rows carry dos_ok.
    dos_error error;   // when it names none
};

// Test listings name a case by its label.
void PrintTo(const name_case& c, std::ostream* os) {
    *os << c.label;
}

// README.TXT behind `times` ".\": in \DOCS, relative, 127 bytes fully qualified with 54 and
// 129 with 55, its current directory counted.
std::string behind_dots(int times) {
    // Each ".\" adds two bytes. "C:\DOCS\" is 8, "README.TXT" 10 and the terminating zero 1, so 54
    // times gives 8 + 108 + 10 + 1 = 127 and 55 times 129.
    std::string name;
    for (int i = 0; i < times; ++i)
        name += ".\\";
    return name + "README.TXT";
}
// These two strings must be defined above name_cases and live as long as it does: the table keeps
// only the pointers that c_str() gives.
const std::string qualified_in_127 = behind_dots(54);
const std::string qualified_in_129 = behind_dots(55);

const name_case name_cases[] = {
    {"case_is_ignored", "\\IO.SYS", "\\", "C/io.sys", dos_ok},
    {"relative_at_the_root", "io.sys", "\\", "C/io.sys", dos_ok},
    {"drive_letter", "C:\\IO.SYS", "\\DOCS", "C/io.sys", dos_ok},
    {"lower_case_drive_and_slashes", "c:/docs/old/NOTE.TXT", "\\", "C/DOCS/OLD/note.txt", dos_ok},
    {"mixed_separators", "\\DOCS/OLD\\note.txt", "\\", "C/DOCS/OLD/note.txt", dos_ok},
    {"relative_to_current_directory", "README.TXT", "\\DOCS", "C/DOCS/Readme.txt", dos_ok},
    {"relative_below_current_directory", "OLD\\NOTE.TXT", "\\DOCS", "C/DOCS/OLD/note.txt", dos_ok},
    {"drive_relative_on_current_drive", "C:README.TXT", "\\DOCS", "C/DOCS/Readme.txt", dos_ok},
    {"other_drive_relative_is_its_root", "A:A.TXT", "\\DOCS", "A/A.TXT", dos_ok},
    {"other_drive_absolute", "a:\\a.txt", "\\DOCS", "A/A.TXT", dos_ok},
    {"dot_and_dot_dot", ".\\OLD\\.\\..\\README.TXT", "\\DOCS", "C/DOCS/Readme.txt", dos_ok},
    {"dot_dot_to_the_root", "..\\IO.SYS", "\\DOCS", "C/io.sys", dos_ok},
    {"dot_dot_above_the_root", "\\..\\..\\IO.SYS", "\\", nullptr, dos_path_not_found},
    {"dot_dot_at_the_root_relative", "..\\IO.SYS", "\\", nullptr, dos_path_not_found},
    {"dot_dot_above_the_root_with_slashes", "C:/../IO.SYS", "\\DOCS", nullptr, dos_path_not_found},
    {"dot_dot_of_a_missing_folder", "\\NOPE\\..\\IO.SYS", "\\", "C/io.sys", dos_ok},
    {"dot_dot_never_leaves_the_drive", "..\\..\\..\\outside\\SECRET.TXT", "\\DOCS", nullptr,
     dos_path_not_found},
    {"exact_spelling_preferred_upper", "\\DATA.BIN", "\\", "C/DATA.BIN", dos_ok},
    {"exact_spelling_preferred_lower", "\\data.bin", "\\", "C/data.bin", dos_ok},
    {"first_in_byte_order_otherwise", "\\Data.Bin", "\\", "C/DATA.BIN", dos_ok},
    {"trailing_dot_means_no_extension", "\\NOEXT.", "\\", "C/NOEXT", dos_ok},
    {"name_and_extension_cut_to_8_3", "\\LongFileName.TEXT", "\\", "C/LONGFILE.TEX", dos_ok},
    {"folder_name_cut_to_8", "\\LONGFOLDER\\IN.TXT", "\\", "C/LONGFOLD/IN.TXT", dos_ok},
    {"second_point_in_the_file_name", "\\IO.SYS.BAK", "\\", nullptr, dos_file_not_found},
    {"second_point_in_a_folder_name", "\\A.B.C\\IO.SYS", "\\", nullptr, dos_path_not_found},
    {"link_inside_the_drive", "\\LINKED\\README.TXT", "\\", "C/DOCS/Readme.txt", dos_ok},
    {"absolute_link_inside_the_drive", "\\ABSOLUTE\\README.TXT", "\\", "C/DOCS/Readme.txt", dos_ok},
    {"link_up_and_down_inside_the_drive", "\\DOCS\\BACK\\NOTE.TXT", "\\", "C/DOCS/OLD/note.txt",
     dos_ok},
    {"absolute_link_with_a_doubled_slash", "\\SLASHES\\README.TXT", "\\", "C/DOCS/Readme.txt",
     dos_ok},
    {"absolute_link_through_a_link_to_the_root", "\\BY_NAME\\README.TXT", "\\", "C/DOCS/Readme.txt",
     dos_ok},
    {"link_out_of_the_root_and_back_in", "\\AROUND\\README.TXT", "\\", "C/DOCS/Readme.txt", dos_ok},
    {"link_out_of_the_drive_though_the_name_comes_back", "\\UP\\C\\IO.SYS", "\\", nullptr,
     dos_access_denied},
    {"absolute_link_to_a_sibling_that_starts_alike", "\\SIBLING", "\\", nullptr, dos_access_denied},
    {"link_to_a_folder_outside", "\\ESCAPE\\SECRET.TXT", "\\", nullptr, dos_access_denied},
    {"absolute_link_to_a_folder_outside", "\\ABSOUT\\SECRET.TXT", "\\", nullptr, dos_access_denied},
    {"link_to_the_drive_parent", "\\UP\\outside\\SECRET.TXT", "\\", nullptr, dos_access_denied},
    {"link_to_a_file_outside", "\\ESC.TXT", "\\", nullptr, dos_access_denied},
    {"link_to_nothing", "\\DANGLE", "\\", nullptr, dos_access_denied},
    {"unmapped_drive", "B:\\IO.SYS", "\\", nullptr, dos_path_not_found},
    {"not_a_drive_letter", "1:\\IO.SYS", "\\", nullptr, dos_path_not_found},
    {"missing_folder", "\\NOPE\\IO.SYS", "\\", nullptr, dos_path_not_found},
    {"file_as_folder", "\\IO.SYS\\X", "\\", nullptr, dos_path_not_found},
    {"missing_file", "\\NOPE.SYS", "\\", nullptr, dos_file_not_found},
    {"wildcard_in_last_component", "\\*.SYS", "\\", nullptr, dos_file_not_found},
    {"wildcard_in_a_folder", "\\D?CS\\README.TXT", "\\", nullptr, dos_path_not_found},
    {"control_character", "\\IO\x01.SYS", "\\", nullptr, dos_path_not_found},
    {"only_dots", "\\...", "\\", nullptr, dos_path_not_found},
    {"empty_name", "", "\\", nullptr, dos_path_not_found},
    {"qualified_in_127_bytes", qualified_in_127.c_str(), "\\DOCS", "C/DOCS/Readme.txt", dos_ok},
    {"qualified_in_129_bytes", qualified_in_129.c_str(), "\\DOCS", nullptr, dos_path_not_found},
};

// The fixture's SetUp runs for each row, so every case starts with a freshly made set of files and
// links.
class name_resolution : public names, public testing::WithParamInterface<name_case> {};

TEST_P(name_resolution, opens_the_named_file_or_gives_the_error) {
    const name_case& c = GetParam();
    // Holds for the current drive only: the row "A:A.TXT" has \DOCS here and still finds the file
    // in the root of A.
    settings().current_directory = c.current_directory;
    dos_result opened = dos_open(dos_name(c.dos_name), open_mode::read);
    if (c.opens == nullptr) {
        EXPECT_EQ(opened.error, c.error);
        return;
    }
    ASSERT_TRUE(opened.ok()) << "error " << opened.error;
    // The contents tell which file was opened, which success alone would not: \Data.Bin must give
    // "C/DATA.BIN" and not "C/data.bin".
    EXPECT_EQ(dos_read_rest(opened.value), c.opens);
    EXPECT_TRUE(dos_close(opened.value).ok());
}

INSTANTIATE_TEST_SUITE_P(host, name_resolution, testing::ValuesIn(name_cases),
                         [](const testing::TestParamInfo<name_case>& info) {
                             return std::string(info.param.label);
                         });

TEST_F(names, new_files_are_named_in_upper_case_in_the_existing_folder) {
    // The folders are there as DOCS and OLD and are matched without regard to case; only the last
    // part is new and gets its spelling from the host services.
    dos_result made = dos_create(dos_name("\\docs\\old\\new.txt"), 0);
    ASSERT_TRUE(made.ok());
    EXPECT_TRUE(dos_close(made.value).ok());
    EXPECT_TRUE(fs::is_regular_file(host("C/DOCS/OLD/NEW.TXT")));
    EXPECT_FALSE(fs::exists(host("C/docs")));
    EXPECT_FALSE(fs::exists(host("C/DOCS/OLD/new.txt")));
}

TEST_F(names, creating_an_existing_file_keeps_its_host_spelling) {
    dos_result made = dos_create(dos_name("\\IO.SYS"), 0);
    ASSERT_TRUE(made.ok());
    EXPECT_TRUE(dos_close(made.value).ok());
    // The file held the 8 bytes "C/io.sys". A size of 0 shows that create emptied this very file
    // and did not make another beside it.
    EXPECT_EQ(fs::file_size(host("C/io.sys")), 0u);
    EXPECT_FALSE(fs::exists(host("C/IO.SYS")));
}

TEST_F(names, new_names_are_cut_to_8_3) {
    // "Recovered" has nine letters and "Text" four, so each loses its last one: RECOVERE.TEX.
    dos_result made = dos_create(dos_name("\\docs\\Recovered.Text"), 0);
    ASSERT_TRUE(made.ok());
    EXPECT_TRUE(dos_close(made.value).ok());
    EXPECT_TRUE(fs::is_regular_file(host("C/DOCS/RECOVERE.TEX")));
}

TEST_F(names, no_name_creates_a_file_outside_the_drive) {
    EXPECT_EQ(dos_create(dos_name("\\..\\ESCAPED.TXT"), 0).error, dos_path_not_found);
    EXPECT_EQ(dos_create(dos_name("..\\ESCAPED.TXT"), 0).error, dos_path_not_found);
    // Two wrong outcomes are ruled out: the ".." dropped and the file made in the root of C, or
    // followed and the file made in the scratch folder.
    EXPECT_FALSE(fs::exists(host("C/ESCAPED.TXT")));
    EXPECT_FALSE(fs::exists(host("ESCAPED.TXT")));

    // Both this link and the name through ESCAPE on the next line would end at outside/NEW.TXT, so
    // the one check for that file below covers the two.
    EXPECT_EQ(dos_create(dos_name("\\DANGLE"), 0).error, dos_access_denied);
    EXPECT_EQ(dos_create(dos_name("\\ESCAPE\\NEW.TXT"), 0).error, dos_access_denied);
    // Removing a link would take away only the link on the host, yet the name is refused like any
    // other that leads outside.
    EXPECT_EQ(dos_remove(dos_name("\\ESC.TXT")).error, dos_access_denied);
    EXPECT_FALSE(fs::exists(host("outside/NEW.TXT")));
    EXPECT_TRUE(fs::exists(host("outside/SECRET.TXT")));
}

// CON and NUL are devices in any folder and with any extension; the other device names are
// refused, so that none ever becomes a host file.
TEST_F(names, nul_reads_as_empty_and_takes_every_write) {
    // The bare name, one in a folder with an extension and in lower case, and one on another
    // drive: all three must be the device.
    for (const char* nul : {"NUL", "\\DOCS\\nul.txt", "A:NUL.DAT"}) {
        dos_result made = dos_create(dos_name(nul), 0);
        ASSERT_TRUE(made.ok()) << nul;
        dos_result written = dos_write(made.value, dos_bytes("text"));
        // All 4 bytes count as written though none are kept, as a program takes a smaller count
        // for a full disk.
        EXPECT_TRUE(written.ok() && written.value == 4) << nul;
        dos_result info = dos_get_device_info(made.value);
        EXPECT_TRUE(info.ok() && (info.value & device_info_character_device) != 0) << nul;
        EXPECT_TRUE(dos_close(made.value).ok());
        dos_result opened = dos_open(dos_name(nul), open_mode::read);
        ASSERT_TRUE(opened.ok()) << nul;
        EXPECT_EQ(dos_read_rest(opened.value), "") << nul;
        EXPECT_TRUE(dos_close(opened.value).ok());
    }
    EXPECT_FALSE(fs::exists(host("C/NUL")));
    EXPECT_FALSE(fs::exists(host("C/DOCS/NUL.TXT")));
    EXPECT_FALSE(fs::exists(host("A/NUL.DAT")));
}

TEST_F(names, con_is_a_character_device) {
    // CON is only opened and asked what it is. Nothing is written to it, as that would be console
    // output.
    dos_result opened = dos_open(dos_name("\\DOCS\\CON.TXT"), open_mode::write);
    ASSERT_TRUE(opened.ok());
    dos_result info = dos_get_device_info(opened.value);
    EXPECT_TRUE(info.ok() && (info.value & device_info_character_device) != 0);
    EXPECT_TRUE(dos_close(opened.value).ok());
    EXPECT_FALSE(fs::exists(host("C/DOCS/CON.TXT")));
}

TEST_F(names, devices_are_no_files_to_delete_or_find_and_reserved_names_are_refused) {
    for (const char* device : {"NUL", "CON", "\\DOCS\\NUL.TXT"}) {
        EXPECT_EQ(dos_remove(dos_name(device)).error, dos_access_denied) << device;
        EXPECT_EQ(dos_get_attributes(dos_name(device)).error, dos_access_denied) << device;
    }
    for (const char* reserved : {"AUX", "prn.txt", "\\DOCS\\COM1", "COM4.X", "LPT1", "lpt3"}) {
        EXPECT_EQ(dos_create(dos_name(reserved), 0).error, dos_access_denied) << reserved;
        EXPECT_EQ(dos_open(dos_name(reserved), open_mode::read).error, dos_access_denied)
            << reserved;
    }
    // Looks through the whole scratch folder, so that a file made under another spelling or in
    // another folder is found too. The iterator does not follow links to folders by default, so
    // the link UP, which leads back to the top, makes no endless walk.
    for (const auto& entry : fs::recursive_directory_iterator(scratch_)) {
        // The stem is the name without its last extension, so COM4.X is judged as COM4.
        std::string stem = entry.path().stem().string();
        for (char& c : stem)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // rfind with position 0 can match only at the start, so this bars every name that begins
        // with COM or LPT, whatever digit follows. No file of the fixture may begin that way.
        EXPECT_TRUE(stem != "AUX" && stem != "PRN" && stem.rfind("COM", 0) != 0 &&
                    stem.rfind("LPT", 0) != 0 && stem != "NUL" && stem != "CON")
            << entry.path();
    }
}

TEST_F(names, the_host_working_folder_plays_no_part) {
    fs::path before = fs::current_path();
    // The host folder "outside" does hold a SECRET.TXT, so the open would succeed if the name were
    // looked up from the working folder.
    ASSERT_EQ(chdir(host("outside").c_str()), 0);
    dos_result opened = dos_open(dos_name("SECRET.TXT"), open_mode::read);
    // Put back before the result is judged, since the working folder belongs to the whole process
    // and later tests would otherwise run in a scratch folder.
    ASSERT_EQ(chdir(before.c_str()), 0);
    EXPECT_EQ(opened.error, dos_file_not_found);
}

} // namespace
