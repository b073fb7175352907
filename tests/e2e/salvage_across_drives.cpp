// salvage with the lost file on one drive and its temp file on another, each drive of its own
// kind: the text must be whole on the one before the temp file goes from the other, whatever
// each drive's file is and however the host writes it.
#include <string>
#include <vector>

#include "line_ends.h"
#include "tables.h"
#include "temp_file_builder.h"

// Rows name only the fields they set; every other field keeps its default.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

// Three blocks out of order, so that the text takes several clusters of either diskette.
const std::string long_text = text_without_nul(3000, 'x');
const std::string long_temp = temp_file_in_three_blocks(long_text);
const std::string memo = temp_file_builder().table({1}).block(1, "memo\n").bytes();
const std::string old_text = "old text\r\n";

// A lost file on drive A and its temp file in C:\TMP, C the current drive; and the other way
// round. A file beside them on each drive must stay as it was.
std::vector<scenario> lost_file_on_a() {
    return {
        {
            .name = "existing_lost_file_on_a_temp_file_on_c",
            .arguments = {"A:NOTES.TXT"},
            .environment = {{"TMP", "C:\\TMP"}},
            .drives = "AC",
            .before = {file("A:NOTES.TXT", old_text, -100), file("A:KEEP.TXT", "kept"),
                       folder("TMP"), file("TMP/zor70000.000", long_temp),
                       file("KEEP.TXT", "kept")},
            .expected_files = {file("A:NOTES.TXT", with_crlf(long_text)),
                               file("A:KEEP.TXT", "kept"), folder("TMP"), file("KEEP.TXT", "kept")},
        },
        {
            // A missing lost file takes the current drive's number.
            .name = "missing_lost_file_on_a_temp_file_on_c",
            .arguments = {"A:NOTES.TXT"},
            .environment = {{"TMP", "C:\\TMP"}},
            .drives = "AC",
            .before = {file("A:KEEP.TXT", "kept"), folder("TMP"),
                       file("TMP/zor70000.002", long_temp)},
            .expected_files = {file("A:KEEP.TXT", "kept"),
                               file("A:NOTES.TXT", with_crlf(long_text)), folder("TMP")},
        },
        {
            // The first text must be whole before its temp file goes, and again the second.
            .name = "two_lost_files_on_a_temp_files_on_c",
            .arguments = {"A:NOTES.TXT", "A:MY_FILE.TXT"},
            .environment = {{"TMP", "C:\\TMP"}},
            .drives = "AC",
            .before = {file("A:NOTES.TXT", old_text, -100), file("A:MY_FILE.TXT", old_text, -100),
                       folder("TMP"), file("TMP/zor70000.000", long_temp),
                       file("TMP/zore0000.000", memo)},
            .expected_files = {file("A:MY_FILE.TXT", "memo\r\n"),
                               file("A:NOTES.TXT", with_crlf(long_text)), folder("TMP")},
        },
    };
}

std::vector<scenario> temp_file_on_a() {
    return {
        {
            .name = "existing_lost_file_on_c_temp_file_on_a",
            .arguments = {"NOTES.TXT"},
            .environment = {{"TMP", "A:\\TMP"}},
            .drives = "AC",
            .before = {folder("A:TMP"), file("A:TMP/zor70000.002", long_temp),
                       file("A:KEEP.TXT", "kept"), file("NOTES.TXT", old_text, -100),
                       file("KEEP.TXT", "kept")},
            .expected_files = {file("A:KEEP.TXT", "kept"), folder("A:TMP"),
                               file("KEEP.TXT", "kept"), file("NOTES.TXT", with_crlf(long_text))},
        },
        {
            .name = "missing_lost_file_on_c_temp_file_on_a",
            .arguments = {"NOTES.TXT"},
            .environment = {{"TMP", "A:\\TMP"}},
            .drives = "AC",
            .before = {folder("A:TMP"), file("A:TMP/zor70000.002", long_temp)},
            .expected_files = {folder("A:TMP"), file("NOTES.TXT", with_crlf(long_text))},
        },
    };
}

struct layout {
    const char* name;
    drive_kind a, c;
};

// The container drive A beside each kind of drive C; where C holds the lost file, beside a
// folder, which the host writes at once, and beside a second container, written back after A's
// when both are written back as the program ends.
const layout lost_file_layouts[] = {
    {"a_pc_imd_c_folder", drive_kind::pc_imd, drive_kind::folder},
    {"a_pc_imd_c_image", drive_kind::pc_imd, drive_kind::image},
    {"a_pc_imd_c_pc_imd", drive_kind::pc_imd, drive_kind::pc_imd},
    {"a_rainbow_imd_c_folder", drive_kind::rainbow_imd, drive_kind::folder},
    {"a_rainbow_imd_c_image", drive_kind::rainbow_imd, drive_kind::image},
    {"a_rainbow_imd_c_pc_imd", drive_kind::rainbow_imd, drive_kind::pc_imd},
};
const layout temp_file_layouts[] = {
    {"a_pc_imd_c_folder", drive_kind::pc_imd, drive_kind::folder},
    {"a_pc_imd_c_pc_imd", drive_kind::pc_imd, drive_kind::pc_imd},
    {"a_rainbow_imd_c_folder", drive_kind::rainbow_imd, drive_kind::folder},
};

template <size_t n>
void add_on_layouts(std::vector<scenario>& rows, const std::vector<scenario>& table,
                    const layout (&layouts)[n]) {
    for (const layout& l : layouts)
        for (scenario s : table) {
            s.name += std::string("_") + l.name;
            s.program = "salvage";
            s.drives_as = l.c;
            s.drive_kinds = {{'A', l.a}};
            rows.push_back(std::move(s));
        }
}

} // namespace

std::vector<scenario> salvage_across_drives() {
    std::vector<scenario> rows;
    add_on_layouts(rows, lost_file_on_a(), lost_file_layouts);
    add_on_layouts(rows, temp_file_on_a(), temp_file_layouts);
    return rows;
}
