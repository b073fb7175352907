// The crash sweep: every end-to-end scenario on image drives, and salvage's across drives of
// different kinds, run once under strace to list the host's changes to the files of its drives,
// then killed on entering each of those changes in turn (or a sample of them, see kill_points),
// and what each killed run left judged against the whole run: nothing lost, and the images no
// worse than lost clusters and FAT copies that differ.
#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <map>

#include "crash_checks.h"
#include "expect.h"
#include "fat_sector_rows.h"
#include "fault_checks.h"
#include "tables.h"
#include "traced_runs.h"

namespace {

struct figures {
    int scenarios = 0;
    int left_out = 0; // rows that cut the patch's write short
    long changes = 0;
    long kills = 0;
    long survived = 0;
};

std::map<std::string, figures> totals;

std::string drives_name(const scenario& s) {
    if (!s.drive_kinds.empty())
        return "drives of different kinds";
    if (s.image_kilobytes == 65536)
        return "FAT32 image drives";
    return s.drives_as == drive_kind::rainbow       ? "Rainbow images"
           : s.drives_as == drive_kind::rainbow_imd ? "Rainbow containers"
                                                    : "image drives";
}

// Every change of a run of up to 32; of a longer run, the first 8 (its first file and folder
// changes), the last 16 (the closing of files, the deletes and what they depend on) and 8
// spread evenly between, where a long copy writes cluster after cluster alike.
std::vector<int> kill_points(int changes) {
    constexpr int most = 32, first = 8, last = 16;
    std::vector<int> points;
    for (int k = 1; k <= changes; ++k)
        if (changes <= most || k <= first || k > changes - last)
            points.push_back(k);
    int between = most - first - last, middle = changes - first - last;
    for (int i = 1; changes > most && i <= between; ++i)
        points.push_back(first + i * middle / (between + 1));
    std::sort(points.begin(), points.end());
    return points;
}

// A row that cuts a write short leaves IO.SYS half patched on purpose until bootmender writes
// the pair back: a kill between the two can only leave it so.
bool cuts_a_write_short(const scenario& s) {
    for (const auto& [name, value] : s.environment)
        if (name == "MSDOS_FAIL_WRITE")
            return true;
    return false;
}

class crash_sweep : public testing::TestWithParam<scenario> {};

TEST_P(crash_sweep, leaves_nothing_lost_at_any_change) {
    if (strace_program().empty())
        GTEST_SKIP() << "strace is not installed (tools/check installs it)";
    const scenario& s = GetParam();
    figures& counts = totals[s.program + " on " + drives_name(s)];
    if (s.program == "bootmender" && cuts_a_write_short(s)) {
        ++counts.left_out;
        GTEST_SKIP() << "the row cuts the patch's write short";
    }
    whole_run whole{s, {}, {}};
    std::vector<drive_change> changes;
    whole.result = run_listing_changes(s, changes);
    ASSERT_EQ(whole.result.status, s.expected_status) << "the run under strace went otherwise:\n"
                                                      << visible(whole.result.error);
    if (s.program == "salvage")
        whole.temp_texts = temp_texts(s);
    ++counts.scenarios;
    counts.changes += static_cast<long>(changes.size());
    int reported = 0;
    for (int k : kill_points(static_cast<int>(changes.size()))) {
        const drive_change& at = changes[static_cast<size_t>(k - 1)];
        std::vector<std::string> problems = crash_problems(whole, run_killed_at(s, at));
        ++counts.kills;
        if (problems.empty()) {
            ++counts.survived;
            continue;
        }
        if (++reported > 10)
            continue; // the first ten show what is wrong
        std::string list;
        for (const std::string& p : problems)
            list += "\n  " + p;
        ADD_FAILURE() << "killed at change " << k << " of " << changes.size() << " (" << at.call
                      << " " << at.occurrence << "):" << list;
    }
}

INSTANTIATE_TEST_SUITE_P(salvage_on_images, crash_sweep,
                         testing::ValuesIn(on_drives_of_kind(salvage_scenarios(),
                                                             drive_kind::image)),
                         scenario_test_name);
INSTANTIATE_TEST_SUITE_P(bootmender_on_images, crash_sweep,
                         testing::ValuesIn(on_drives_of_kind(bootmender_scenarios(),
                                                             drive_kind::image)),
                         scenario_test_name);
INSTANTIATE_TEST_SUITE_P(bootmender_on_rainbow, crash_sweep,
                         testing::ValuesIn(on_drives_of_kind(bootmender_scenarios(),
                                                             drive_kind::rainbow)),
                         scenario_test_name);

// Runs that change FAT12 entries lying across two sectors of the table.
INSTANTIATE_TEST_SUITE_P(salvage_across_fat_sectors, crash_sweep,
                         testing::ValuesIn(fat_sector_rows()), scenario_test_name);
// And on that diskette in an ImageDisk container, rewritten after the run.
INSTANTIATE_TEST_SUITE_P(bootmender_on_rainbow_imd, crash_sweep,
                         testing::ValuesIn(on_drives_of_kind(bootmender_scenarios(),
                                                             drive_kind::rainbow_imd)),
                         scenario_test_name);
// A few rows on FAT32 volumes, whose FSInfo count must be right for the FAT or unknown.
INSTANTIATE_TEST_SUITE_P(on_fat32, crash_sweep, testing::ValuesIn(fat32_sweep_rows()),
                         scenario_test_name);
// The lost file in a container and the temp file on a folder, a raw image or a second
// container, and the other way round: the text must be on the one drive's disk before the temp
// file goes from the other's.
INSTANTIATE_TEST_SUITE_P(salvage_across_drives, crash_sweep,
                         testing::ValuesIn(salvage_across_drives()), scenario_test_name);

// An FSInfo count that a killed run may leave: unknown, or right for the FAT as the disk holds
// it, which fsck.fat counts after it has freed the lost clusters.
TEST(crash_verdict, takes_an_fsinfo_count_right_for_the_fat_on_disk_or_unknown) {
    struct verdict {
        std::string report;
        size_t worse; // lines named worse: a wrong count and its correction
    };
    const verdict verdicts[] = {
        {"A: fsck.fat 4.2\nFree cluster summary uninitialized (should be 5)\n", 0},
        {"A: fsck.fat 4.2\nReclaimed 2 unused clusters (1024 bytes) in 1 chain.\n"
         "Free cluster summary wrong (10 vs. really 12)\n  Auto-correcting.\n",
         0},
        {"A: fsck.fat 4.2\nFree cluster summary wrong (10 vs. really 12)\n  Auto-correcting.\n", 2},
        {"A: fsck.fat 4.2\nReclaimed 1 unused cluster (512 bytes).\n"
         "Free cluster summary wrong (10 vs. really 12)\n  Auto-correcting.\n",
         2},
        // The reclaimed clusters of one drive explain nothing of another's count.
        {"A: fsck.fat 4.2\nReclaimed 2 unused clusters (1024 bytes) in 1 chain.\n"
         "C: fsck.fat 4.2\nFree cluster summary wrong (10 vs. really 12)\n",
         1},
    };
    for (const verdict& v : verdicts)
        EXPECT_EQ(worse_than_lost_clusters(v.report).size(), v.worse) << v.report;
}

// The figures of the sweep, one line per program and kind of drive that ran.
class figures_report : public testing::Environment {
  public:
    void TearDown() override {
        for (const auto& [part, f] : totals)
            std::printf("crash sweep: %s: %d scenarios (%d that cut a write short left out), "
                        "%ld changes to the drives, %ld kills, %ld survived\n",
                        part.c_str(), f.scenarios, f.left_out, f.changes, f.kills, f.survived);
    }
};

const testing::Environment* const report = testing::AddGlobalTestEnvironment(new figures_report);

} // namespace
