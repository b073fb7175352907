// Names fully qualified over the host's function 47h: the drive, its current directory, "."
// and "..", both separators, and each component cut to 8.3 in upper case.
#include <string>

#include "full_path.h"
#include "host/host_dos.h"
#include "host_fixture.h"

namespace {

// Checks how DOS names become full paths and how two names are compared through them. The table
// rows set drive C's current directory, pass one name to qualify_name and compare the resulting
// text. Two outcomes stay apart: an error code, as for an unmapped drive, and dos_ok with an empty
// path, for a name that leads to no file. The later tests cover paths too long on the way and the
// three answers of same_file.
struct qualify_case {
    const char* label;
    const char* name;
    const char* current_directory; // of drive C, the current drive
    const char* full;              // "" for a name that leads to no file
};

const qualify_case qualify_cases[] = {
    {"relative_to_the_current_directory", "notes.txt", "\\docs\\old", "C:\\DOCS\\OLD\\NOTES.TXT"},
    {"from_the_root", "\\notes.txt", "\\DOCS", "C:\\NOTES.TXT"},
    {"other_drive_from_its_root", "a:tmp/zora0000.000", "\\DOCS", "A:\\TMP\\ZORA0000.000"},
    {"dots_applied", "./OLD/../../TMP/./x.txt", "\\DOCS", "C:\\TMP\\X.TXT"},
    {"components_cut_to_8_3", "LONGFOLDERNAME\\LONGFILENAME.TEXT", "\\",
     "C:\\LONGFOLD\\LONGFILE.TEX"},
    {"point_without_extension_dropped", "README.", "\\", "C:\\README"},
    {"dot_dot_above_the_root_leads_nowhere", "..\\notes.txt", "\\", ""},
    {"three_dots_name_nothing", "...", "\\DOCS", ""},
};

class qualify_name_rows : public host_dos_test, public testing::WithParamInterface<qualify_case> {};

TEST_P(qualify_name_rows, gives_the_full_path) {
    settings().current_directory = GetParam().current_directory;
    full_path path{};
    // The call succeeds for the rows with an empty `full` too: a name that leads nowhere shows
    // only in the empty text.
    ASSERT_EQ(qualify_name(GetParam().name, path), dos_ok);
    EXPECT_EQ(std::string(path.text), GetParam().full);
}

INSTANTIATE_TEST_SUITE_P(host, qualify_name_rows, testing::ValuesIn(qualify_cases),
                         [](const auto& info) { return std::string(info.param.label); });

DOS_DATA dos_buffer<64> directory;

class full_paths : public host_dos_test {};

TEST_F(full_paths, current_directory_of_an_unmapped_drive_is_an_invalid_drive) {
    EXPECT_EQ(dos_get_current_directory(2, directory).error, dos_invalid_drive); // B:
    full_path path{};
    EXPECT_EQ(qualify_name("B:NOTES.TXT", path), dos_invalid_drive);
}

// 29 folders down and back up: the full path comes back short, but not on the way.
std::string down_and_up(int levels, const std::string& name) {
    std::string path;
    for (int i = 0; i < levels; ++i)
        path += "DDDDDDDD\\";
    for (int i = 0; i < levels; ++i)
        path += "..\\";
    return path + name;
}

TEST_F(full_paths, a_name_whose_way_does_not_fit_is_too_long) {
    full_path path{};
    // Each level adds nine characters, so 29 levels reach 261 before the first "..", while the 20
    // levels below reach 180 and fit.
    ASSERT_EQ(qualify_name(down_and_up(29, "notes.txt").c_str(), path), dos_ok);
    EXPECT_EQ(std::string(path.text), "");
    EXPECT_TRUE(path.too_long);
    // The same `path` is used again, so this call must also reset too_long and the empty text left
    // by the one before.
    ASSERT_EQ(qualify_name(down_and_up(20, "notes.txt").c_str(), path), dos_ok);
    EXPECT_EQ(std::string(path.text), "C:\\NOTES.TXT");
    EXPECT_FALSE(path.too_long);
}

TEST_F(full_paths, same_file_tells_names_apart_by_their_full_paths) {
    settings().current_directory = "\\TMP";
    sameness answer = sameness::different;
    ASSERT_EQ(same_file("zora0000.000", "C:\\TMP\\ZORA0000.000", answer), dos_ok);
    EXPECT_EQ(answer, sameness::same);
    // From \TMP the ".." leads to C:\ZORA0000.000, so an equal last component is not enough.
    ASSERT_EQ(same_file("..\\zora0000.000", "C:\\TMP\\ZORA0000.000", answer), dos_ok);
    EXPECT_EQ(answer, sameness::different);
    ASSERT_EQ(same_file("A:zora0000.000", "C:zora0000.000", answer), dos_ok);
    EXPECT_EQ(answer, sameness::different);
    // Both names would end at C:\TMP\ZORA0000.000, but the first has no full path to compare, so
    // the answer must not be `different`.
    ASSERT_EQ(same_file(down_and_up(29, "zora0000.000").c_str(), "C:zora0000.000", answer), dos_ok);
    EXPECT_EQ(answer, sameness::cannot_tell);
}

} // namespace
