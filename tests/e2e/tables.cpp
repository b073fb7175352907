/*
 * Fits scenario rows to one kind of drive by filtering and adjusting copies, and takes test names
 * from the rows.
 */
#include "tables.h"

#include <stdexcept>

std::vector<scenario> on_drives_of_kind(const std::vector<scenario>& rows, drive_kind kind) {
    std::vector<scenario> kept;
    for (scenario s : rows) {
        if (kind != drive_kind::folder && !s.folder_only.empty())
            continue;
        // Reached only by rows without a folder_only reason, so a table mistake stops with an
        // error instead of silently dropping the row.
        if (kind != drive_kind::folder && !s.current_directory.empty())
            throw std::logic_error(s.name + ": the current directory of an image drive is its "
                                            "root; the row needs a reason to run on folders only");
        s.drives_as = kind;
        // An empty list means no difference, so expected_files stays.
        if (kind != drive_kind::folder && !s.expected_files_on_image.empty())
            s.expected_files = s.expected_files_on_image;
        kept.push_back(std::move(s));
    }
    return kept;
}

std::string scenario_test_name(const testing::TestParamInfo<scenario>& info) {
    return info.param.name;
}
