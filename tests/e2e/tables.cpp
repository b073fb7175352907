/*
 * Derives new rows from the tables by filtering and altering copies, so the rows passed in stay as
 * they were. The FAT32 rows are the image rows narrowed further, and the sweep picks its few from
 * those by name.
 */
#include "tables.h"

#include <iterator>
#include <stdexcept>

std::vector<scenario> on_drives_of_kind(const std::vector<scenario>& rows, drive_kind kind) {
    std::vector<scenario> kept;
    for (scenario s : rows) {
        if (kind != drive_kind::folder && !s.folder_only.empty())
            continue;
        // Tested after folder_only, so a row that states its reason is skipped, and one that
        // merely has a current directory stops the run.
        if (kind != drive_kind::folder && !s.current_directory.empty())
            throw std::logic_error(s.name + ": the current directory of an image drive is its "
                                            "root; the row needs a reason to run on folders only");
        s.drives_as = kind;
        if (kind != drive_kind::folder && !s.expected_files_on_image.empty())
            s.expected_files = s.expected_files_on_image;
        kept.push_back(std::move(s));
    }
    return kept;
}

std::vector<scenario> on_fat32_volumes(const std::vector<scenario>& rows) {
    std::vector<scenario> kept;
    for (scenario s : on_drives_of_kind(rows, drive_kind::image)) {
        // Tells a row with its own size only by its differing from the default 360.
        if (s.image_kilobytes != 360 || !s.drive_kinds.empty())
            continue;
        // In kilobytes: 65536 * 1024 bytes is 64 MiB.
        s.image_kilobytes = 65536;
        kept.push_back(std::move(s));
    }
    return kept;
}

std::vector<scenario> fat32_sweep_rows() {
    const char* names[] = {"long_text_over_many_blocks_in_reverse_order",
                           "n_deletes_the_temp_file_and_keeps_the_lost_file",
                           "unpatched_2_11_under_2_11"};
    std::vector<scenario> rows = on_fat32_volumes(salvage_scenarios());
    std::vector<scenario> bootmender = on_fat32_volumes(bootmender_scenarios());
    rows.insert(rows.end(), bootmender.begin(), bootmender.end());
    std::vector<scenario> kept;
    for (const char* name : names)
        for (scenario& s : rows)
            if (s.name == name) {
                s.name += "_on_fat32";
                kept.push_back(s);
            }
    // Catches a row renamed in the tables, which would otherwise drop out of the sweep silently.
    if (kept.size() != std::size(names))
        throw std::logic_error("a FAT32 sweep row names no row of the tables");
    return kept;
}

std::string scenario_test_name(const testing::TestParamInfo<scenario>& info) {
    return info.param.name;
}
