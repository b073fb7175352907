// Functions 4Eh and 4Fh with `*` and `?`: the same files on a folder drive and on an image
// drive, found by the same patterns, as MS-DOS matches 8.3 names (`*` to the end of the name
// or of the extension, `?` any one character or none at the end), the attributes selecting
// hidden, system and directory entries as for a whole name, and 18 after the last match.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "data_segment.h"
#include "fat_image.h"
#include "host/host_dos.h"
#include "host_fixture.h"

namespace {

// Runs the same searches on a folder drive and on an image drive, so both must give the same
// names, attributes and errors. SetUp builds one set of files twice over, through the host's file
// system or through mtools, and maps the result as drive C. The find calls put each match into the
// current transfer area and go on from what it holds, so a test sets the transfer address before
// it searches. Two areas exist so that two searches can be interleaved.
DOS_DATA dos_buffer<43> first_area;
DOS_DATA dos_buffer<43> second_area;

const image_kind& diskette_360K = image_kinds[1];

struct plain_file {
    const char* path; // on the drive, '/' between names
    uint8_t attributes;
};

// The attribute bits are 01h read-only, 02h hidden, 04h system and 20h archive, so 26h is a hidden
// system file and 21h a read-only one. Each file's contents are its own path, which fixes its
// size. The lower-case name checks that names are found in upper case.
const plain_file files[] = {
    {"README.TXT", 0x20},   {"NOEXT", 0x20},      {"A.B", 0x20},         {"ZOR70000.002", 0x20},
    {"zor80000.000", 0x21}, {"HIDDEN.SYS", 0x26}, {"DOCS/IN.TXT", 0x20},
};

enum class drive_kind { folder, image };

std::string kind_name(drive_kind kind) {
    return kind == drive_kind::folder ? "folder" : "image";
}

class wildcard_find : public host_dos_test, public testing::WithParamInterface<drive_kind> {
  protected:
    void SetUp() override {
        host_dos_test::SetUp();
        if (GetParam() == drive_kind::folder) {
            // The folder run needs user extended attributes; where the file system has none, the
            // test is skipped and not failed. TearDown still runs after a skip.
            if (!keeps_extended_attributes(make_folder("C/DOCS")))
                GTEST_SKIP() << "the scratch folder's file system keeps no user extended "
                                "attributes";
            for (const plain_file& f : files) {
                make_file(std::string("C/") + f.path, f.path);
                ASSERT_TRUE(dos_set_attributes(dos_name(f.path), f.attributes).ok()) << f.path;
            }
            // Leaves `image` null, which tells TearDown that there is no image to check.
            return;
        }
        image = std::make_unique<scratch_image>(diskette_360K);
        image->mtools("mmd", "::/DOCS");
        for (const plain_file& f : files) {
            std::string name = std::string("::/") + f.path;
            image->put(name, f.path);
            // Only the read-only, hidden and system bits become mattrib flags: 26h gives "+h +s ",
            // 21h gives "+r ", and 20h gives an empty string, for which mattrib is not run.
            std::string flags = std::string(f.attributes & 0x01 ? "+r " : "") +
                                (f.attributes & 0x02 ? "+h " : "") +
                                (f.attributes & 0x04 ? "+s " : "");
            if (!flags.empty())
                image->mtools("mattrib", flags + name);
        }
        std::string problem;
        // Mapped last, when mtools has finished changing the image file. Index 2 is drive C, so
        // the patterns without a drive letter reach the image as they reach the folder.
        ASSERT_TRUE(map_drive(settings(), 2, image->path(), problem)) << problem;
    }
    void TearDown() override {
        if (image != nullptr) {
            // The drive is destroyed before the check, so that fsck sees the image as the drive
            // leaves it.
            settings().drives[2].reset();
            EXPECT_EQ(image->fsck_report(), "");
        }
        host_dos_test::TearDown();
    }

    // Every name that find first and find next give, in their order, and the error that
    // ended the search.
    std::vector<std::string> found_names(const char* pattern, uint16_t attributes,
                                         dos_error& ended) {
        std::vector<std::string> names;
        dos_set_transfer_address(span_of(first_area));
        dos_result found = dos_find_first(dos_name(pattern), attributes);
        // The limit of 100 stops a search that would repeat itself for ever; the overlong list
        // then fails the comparison. If find first fails, the loop is skipped and its error comes
        // back with an empty list.
        while (found.ok() && names.size() < 100) {
            // The find data holds the name at offset 1Eh, ended by a NUL. It is copied at once,
            // because the next find overwrites the area.
            names.push_back(first_area.bytes + 0x1E);
            found = dos_find_next();
        }
        ended = found.error;
        return names;
    }

    std::unique_ptr<scratch_image> image;
};

struct pattern_case {
    const char* label;
    const char* pattern;
    uint16_t attributes;
    std::vector<std::string> names; // in any order
    dos_error ended;
};

const pattern_case pattern_cases[] = {
    {"star_dot_star_normal_files",
     "*.*",
     0,
     {"A.B", "NOEXT", "README.TXT", "ZOR70000.002", "ZOR80000.000"},
     dos_no_more_files},
    {"star_dot_star_with_hidden_system_and_folders",
     "\\*.*",
     0x16,
     {"A.B", "DOCS", "HIDDEN.SYS", "NOEXT", "README.TXT", "ZOR70000.002", "ZOR80000.000"},
     dos_no_more_files},
    {"star_alone_finds_no_extension", "*", 0, {"NOEXT"}, dos_no_more_files},
    {"star_in_the_name", "zor*.*", 0, {"ZOR70000.002", "ZOR80000.000"}, dos_no_more_files},
    {"question_marks", "ZOR?0000.00?", 0, {"ZOR70000.002", "ZOR80000.000"}, dos_no_more_files},
    {"question_mark_matches_none_at_the_end", "A??.B??", 0, {"A.B"}, dos_no_more_files},
    {"question_mark_needs_a_character_inside", "README.T?", 0, {}, dos_no_more_files},
    {"star_in_the_extension", "*.TXT", 0, {"README.TXT"}, dos_no_more_files},
    {"subfolder_with_its_dots", "DOCS\\*.*", 0x10, {".", "..", "IN.TXT"}, dos_no_more_files},
    {"missing_folder", "NOPE\\*.*", 0, {}, dos_path_not_found},
};

TEST_P(wildcard_find, finds_what_each_pattern_matches) {
    for (const pattern_case& c : pattern_cases) {
        dos_error ended = dos_ok;
        std::vector<std::string> names = found_names(c.pattern, c.attributes, ended);
        // Only the found names are sorted, so each list in pattern_cases has to be written in
        // sorted order already.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.names) << c.label;
        EXPECT_EQ(ended, c.ended) << c.label;
    }
}

TEST_P(wildcard_find, fills_the_find_data_of_each_match) {
    dos_set_transfer_address(span_of(first_area));
    ASSERT_TRUE(dos_find_first(dos_name("ZOR8*.*"), 0).ok());
    EXPECT_STREQ(first_area.bytes + 0x1E, "ZOR80000.000");
    // Offset 15h holds the attributes: archive 20h and read-only 01h, as SetUp gave them.
    EXPECT_EQ(first_area.bytes[0x15], 0x21);
    // Offset 1Ah is the low byte of the file size, enough for a size below 256.
    EXPECT_EQ(first_area.bytes[0x1A], 12); // "zor80000.000" as its bytes
    EXPECT_EQ(dos_find_next().error, dos_no_more_files);
    // Asked once more after the end: a finished search must stay finished.
    EXPECT_EQ(dos_find_next().error, dos_no_more_files);
}

// Each transfer area goes on with its own search; one that a whole name filled, or that no
// find first filled, has no more to find.
TEST_P(wildcard_find, each_transfer_area_keeps_its_own_search) {
    dos_set_transfer_address(span_of(first_area));
    ASSERT_TRUE(dos_find_first(dos_name("*.*"), 0).ok());
    std::vector<std::string> first = {first_area.bytes + 0x1E};
    dos_set_transfer_address(span_of(second_area));
    ASSERT_TRUE(dos_find_first(dos_name("ZOR*.*"), 0).ok());
    std::vector<std::string> second = {second_area.bytes + 0x1E};
    // Takes one step in each area in turn, so search state kept outside the areas would mix the
    // two. The loop runs until neither finds more, so the shorter search is asked again after its
    // end and must go on failing.
    for (bool more = true; more;) {
        more = false;
        dos_set_transfer_address(span_of(first_area));
        if (dos_find_next().ok()) {
            first.push_back(first_area.bytes + 0x1E);
            more = true;
        }
        dos_set_transfer_address(span_of(second_area));
        if (dos_find_next().ok()) {
            second.push_back(second_area.bytes + 0x1E);
            more = true;
        }
    }
    EXPECT_EQ(first.size(), 5u);
    EXPECT_EQ(second.size(), 2u);

    // The transfer address is still second_area, set by the last pass of the loop.
    ASSERT_TRUE(dos_find_first(dos_name("README.TXT"), 0).ok());
    EXPECT_EQ(dos_find_next().error, dos_no_more_files);
    // Fills the area with bytes that no find first wrote; find next must answer them with an
    // ordinary end of search.
    std::fill(second_area.bytes, second_area.bytes + second_area.size, '\x55');
    EXPECT_EQ(dos_find_next().error, dos_no_more_files);
}

INSTANTIATE_TEST_SUITE_P(host, wildcard_find,
                         testing::Values(drive_kind::folder, drive_kind::image),
                         [](const auto& info) { return kind_name(info.param); });

} // namespace
