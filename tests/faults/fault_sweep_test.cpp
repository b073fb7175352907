// The fault sweep: every end-to-end scenario of both programs, on folder drives and on image
// drives, and salvage's across drives of different kinds, run once as it is to learn the
// interrupt 21h calls it makes, then once for each fault that each of those calls can be
// handed, and each faulted run judged against the run without a fault; on images fsck.fat -n
// must call every image clean after every run.
#include <cstdio>
#include <gtest/gtest.h>
#include <map>

#include "expect.h"
#include "fault_checks.h"
#include "host_runner.h"
#include "tables.h"

namespace {

struct figures {
    int scenarios = 0;
    int left_out = 0; // rows that inject a fault of their own
    long calls = 0;
    long faults = 0;
    long survived = 0;
};

std::map<std::string, figures> totals;

// A refusal may open bootmender's continue dialogue, which waits for a key: on a terminal one
// more N is typed behind the scenario's own keys. A refused test for a character device sends
// salvage to filter mode, which waits for a header block from the keyboard: the keys go on
// with zeros to make one with an empty block table. A run that reads neither leaves them.
scenario as_swept(scenario s) {
    if (s.input_from == input_kind::terminal)
        s.input += "N" + std::string(1023, '\0');
    return s;
}

bool injects_its_own_fault(const scenario& s) {
    for (const auto& [name, value] : s.environment)
        if (name.starts_with("MSDOS_FAIL"))
            return true;
    return false;
}

outcome run_logged(scenario s, std::vector<dos_call>& calls) {
    scratch_folder scratch;
    std::filesystem::path log = scratch.path() / "calls";
    s.environment.push_back({"MSDOS_CALL_LOG", log.string()});
    outcome got = run_on_host(s, scratch.path());
    calls = read_call_log(log);
    return got;
}

class fault_sweep : public testing::TestWithParam<scenario> {};

TEST_P(fault_sweep, survives_every_fault_of_every_call) {
    const scenario& s = GetParam();
    figures& counts =
        totals[s.program + (!s.drive_kinds.empty()              ? " across drives"
                            : s.drives_as == drive_kind::folder ? ""
                                                                : " on image drives")];
    if (injects_its_own_fault(s)) {
        ++counts.left_out;
        GTEST_SKIP() << "the scenario injects a fault of its own";
    }
    baseline base;
    base.swept = as_swept(s);
    base.result = run_logged(base.swept, base.calls);
    if (s.program == "salvage")
        base.temp_texts = temp_texts(s);
    ASSERT_FALSE(base.calls.empty()) << "the call log stayed empty";

    ++counts.scenarios;
    counts.calls += static_cast<long>(base.calls.size());
    int reported = 0;
    for (const fault& f : faults_for(base.calls)) {
        scenario faulted = base.swept;
        for (const auto& setting : f.settings())
            faulted.environment.push_back(setting);
        faulted_run run{f, {}, {}};
        run.got = run_logged(faulted, run.calls);
        std::vector<std::string> problems =
            s.program == "salvage" ? salvage_problems(base, run) : bootmender_problems(base, run);
        if (!run.got.image_reports.empty())
            problems.push_back("fsck.fat -n finds the image unsound: " + run.got.image_reports);
        ++counts.faults;
        if (problems.empty()) {
            ++counts.survived;
            continue;
        }
        if (++reported > 10)
            continue; // the first ten show what is wrong
        std::string list;
        for (const std::string& p : problems)
            list += "\n  " + p;
        ADD_FAILURE() << f.label() << ":" << list << "\n  standard error:\n"
                      << visible(run.got.error);
    }
}

INSTANTIATE_ON_EVERY_TABLE(fault_sweep);
// A few rows on FAT32 volumes.
INSTANTIATE_TEST_SUITE_P(on_fat32, fault_sweep, testing::ValuesIn(fat32_sweep_rows()),
                         scenario_test_name);
// The lost file in a container and the temp file on a folder, a raw image or a second
// container, and the other way round.
INSTANTIATE_TEST_SUITE_P(salvage_across_drives, fault_sweep,
                         testing::ValuesIn(salvage_across_drives()), scenario_test_name);

// The figures of the sweep, one line per program that ran, for tools/fault_sweep.
class figures_report : public testing::Environment {
  public:
    void TearDown() override {
        for (const auto& [program, f] : totals)
            std::printf("fault sweep: %s: %d scenarios (%d with a fault of their own left out), "
                        "%ld calls, %ld faults injected, %ld survived\n",
                        program.c_str(), f.scenarios, f.left_out, f.calls, f.faults, f.survived);
    }
};

const testing::Environment* const report = testing::AddGlobalTestEnvironment(new figures_report);

} // namespace
