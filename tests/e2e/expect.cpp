/*
 * Judges a finished run against a scenario's expectations or against another run. Text passes
 * through visible() on both sides before it is compared, so a failure message shows control bytes
 * instead of printing them. Files are then paired by position in path order, which works only once
 * both path lists have proved equal.
 */
#include "expect.h"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>

#include "same_bytes.h"

// A line feed gives its escape and then a real line break, so long output still reads line by
// line. A backslash is doubled, so a real backslash followed by r cannot pass for a carriage
// return. The unsigned char keeps a byte such as 0xE9 from being sign-extended, so it shows as
// \xE9.
std::string visible(const std::string& bytes) {
    std::string shown;
    for (unsigned char c : bytes) {
        if (c == '\r')
            shown += "\\r";
        else if (c == '\n')
            shown += "\\n\n";
        else if (c == '\t')
            shown += "\\t";
        else if (c == '\\')
            shown += "\\\\";
        else if (c < 0x20 || c >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            shown += hex;
        } else
            shown += static_cast<char>(c);
    }
    return shown;
}

namespace {

std::string list_paths(const std::vector<drive_file>& files) {
    std::string list;
    for (const drive_file& f : files)
        list += f.path + (f.folder ? "/" : "") + "\n";
    return list;
}

void expect_same_file(const drive_file& expected, const drive_file& got, bool attributes) {
    SCOPED_TRACE("file " + expected.path);
    EXPECT_EQ(expected.folder, got.folder);
    EXPECT_EQ(expected.link_to, got.link_to) << "the target of a symbolic link";
    if (attributes) {
        char e[8], g[8];
        // The folder bit 10h is added to the expected side only, so a scenario can leave it out: a
        // folder given with attributes 0 is expected as 10h.
        std::snprintf(e, sizeof e, "%02Xh", expected.attributes | (expected.folder ? 0x10 : 0));
        std::snprintf(g, sizeof g, "%02Xh", got.attributes);
        EXPECT_EQ(std::string(e), std::string(g)) << "attributes";
    }
    EXPECT_SAME_BYTES(expected.bytes, got.bytes) << "contents";
}

void expect_same_files(const std::vector<drive_file>& expected, const std::vector<drive_file>& got,
                       bool attributes) {
    std::vector<drive_file> sorted = expected;
    std::sort(sorted.begin(), sorted.end(),
              [](const drive_file& a, const drive_file& b) { return a.path < b.path; });
    // Only the expected side is sorted here, so `got` must arrive in path order. A mismatch leaves
    // this function at once, which keeps got[i] below within range.
    ASSERT_EQ(list_paths(sorted), list_paths(got)) << "files on the drives";
    for (size_t i = 0; i < sorted.size(); ++i)
        expect_same_file(sorted[i], got[i], attributes);
}

} // namespace

void expect_outcome(const scenario& s, const outcome& got) {
    EXPECT_EQ(visible(s.expected_output), visible(got.output)) << "standard output";
    EXPECT_EQ(visible(s.expected_error), visible(got.error)) << "standard error";
    EXPECT_EQ(s.expected_status, got.status) << "exit status";
    EXPECT_EQ("", got.image_reports) << "fsck.fat -n on the images";
    expect_same_files(s.expected_files, got.files, s.compare_attributes);
}

void expect_same_outcome(const scenario&, const outcome& expected, const outcome& got,
                         bool compare_attributes) {
    EXPECT_EQ(visible(expected.output), visible(got.output)) << "standard output";
    EXPECT_EQ(visible(expected.error), visible(got.error)) << "standard error";
    EXPECT_EQ(expected.status, got.status) << "exit status";
    expect_same_files(expected.files, got.files, compare_attributes);
}
