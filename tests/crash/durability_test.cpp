// What a program was told is done is on the disk: closing a file that was written makes it
// durable before the close returns, so that nothing the program does next (the delete of a
// temp file) can reach the disk before it. Judged from strace's trace of the run, cut at the
// close (3Eh) by the host's call log, whose lines the trace shows as they are written: on a
// folder drive the file synced, and for a new file its folder too; on an image the clusters
// and the FAT synced before the file's directory entry is written, and the entry synced after.
#include <gtest/gtest.h>
#include <sstream>

#include "expect.h"
#include "host_runner.h"
#include "tables.h"
#include "traced_runs.h"

namespace {

struct durable_row {
    std::string scenario; // a row of the end-to-end tables
    std::string written;  // the file whose close must make it durable, as the program names it
    bool created;         // the run creates it: on a folder drive its folder is synced too
};

void PrintTo(const durable_row& row, std::ostream* os) {
    *os << row.scenario;
}

const durable_row rows[] = {
    {"missing_lost_file_is_created_without_a_question", "NOTES.TXT", true},
    {"upper_case_name_on_drive_c_gives_zor70000_002", "NOTES.TXT", false},
    {"unpatched_2_11_under_2_11", "IO.SYS", false},
};

scenario row_of(const std::string& name, drive_kind kind) {
    std::vector<scenario> all = salvage_scenarios();
    for (const scenario& s : bootmender_scenarios())
        all.push_back(s);
    for (const scenario& s : on_drives_of_kind(all, kind))
        if (s.name == name)
            return s;
    throw std::runtime_error("no row " + name);
}

bool is_sync(const std::string& line) {
    return line.starts_with("fsync(") || line.starts_with("fdatasync(");
}

// The trace's lines from the call log's line for the close of `file` to the next call.
std::vector<std::string> close_of(const std::string& trace, const std::string& file) {
    std::vector<std::string> lines;
    bool in_close = false;
    std::istringstream in(trace);
    for (std::string line; std::getline(in, line);) {
        if (line.find("dos-calls>") != std::string::npos) {
            size_t name = line.find(" 3E 00 ");
            in_close =
                name != std::string::npos && line.find(file + "\\n\"", name) != std::string::npos;
            continue;
        }
        if (in_close)
            lines.push_back(line);
    }
    return lines;
}

class durable_close : public testing::TestWithParam<durable_row> {
  protected:
    // The run of the row on drives of `kind`, traced with `options`; the lines of the close.
    std::vector<std::string> traced_close(drive_kind kind, const std::string& options) {
        scenario s = row_of(GetParam().scenario, kind);
        s.environment.push_back({"MSDOS_CALL_LOG", (calls_.path() / "dos-calls").string()});
        outcome got = run_traced(s, "-y -e trace=write," + options, trace_);
        EXPECT_EQ(got.status, s.expected_status) << visible(got.error);
        return close_of(trace_, GetParam().written);
    }
    void SetUp() override {
        if (strace_program().empty())
            GTEST_SKIP() << "strace is not installed (tools/check installs it)";
    }

    scratch_folder calls_;
    std::string trace_;
};

TEST_P(durable_close, on_a_folder_drive_syncs_the_file_and_a_new_files_folder) {
    std::vector<std::string> lines = traced_close(drive_kind::folder, "fsync,fdatasync,close");
    std::string file = "/" + GetParam().written + ">";
    bool synced = false, folder_synced = false, closed = false;
    for (const std::string& line : lines) {
        synced = synced || (is_sync(line) && line.find(file) != std::string::npos && !closed);
        folder_synced = folder_synced || (is_sync(line) && line.find("/C>") != std::string::npos);
        closed = closed || (line.starts_with("close(") && line.find(file) != std::string::npos);
    }
    EXPECT_TRUE(closed) << "the close of " << GetParam().written << " not found in\n" << trace_;
    EXPECT_TRUE(synced) << GetParam().written << " not synced before its close:\n" << trace_;
    if (GetParam().created) {
        EXPECT_TRUE(folder_synced) << "its folder not synced:\n" << trace_;
    }
}

TEST_P(durable_close, on_an_image_syncs_the_clusters_then_the_entry) {
    std::vector<std::string> lines = traced_close(drive_kind::image, "pwrite64,fsync,fdatasync");
    // The entry is the close's last write.
    size_t entry = lines.size();
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].starts_with("pwrite64("))
            entry = i;
    ASSERT_LT(entry, lines.size()) << "the close wrote no entry:\n" << trace_;
    bool synced_before = false, synced_after = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        synced_before = synced_before || (i < entry && is_sync(lines[i]));
        synced_after = synced_after || (i > entry && is_sync(lines[i]));
    }
    EXPECT_TRUE(synced_before) << "the clusters and FAT not synced before the entry:\n" << trace_;
    EXPECT_TRUE(synced_after) << "the entry not synced before the close returned:\n" << trace_;
}

std::string name_of(const testing::TestParamInfo<durable_row>& info) {
    return info.param.scenario;
}

INSTANTIATE_TEST_SUITE_P(rows, durable_close, testing::ValuesIn(rows), name_of);

} // namespace
