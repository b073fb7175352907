// Every scenario of the tables that the DOS build can run, run in DOSBox and compared with
// what the host build gives for it: standard output, standard error, exit status and the
// files afterwards, byte for byte. Two differences are the platforms' own and allowed:
// DOSBox keeps no file attributes, and argument 0 is the program's path or name on MS-DOS.
#include <gtest/gtest.h>

#include "dosbox_build.h"
#include "dosbox_runner.h"
#include "expect.h"
#include "host_runner.h"
#include "tables.h"

namespace {

const std::vector<scenario>& dosbox_scenarios() {
    static const std::vector<scenario> rows = [] {
        std::vector<scenario> all;
        for (const auto& table : {salvage_scenarios(), bootmender_scenarios()})
            for (const scenario& s : table)
                if (s.in_dosbox)
                    all.push_back(s);
        return all;
    }();
    return rows;
}

// DOSBox starts a few times for all scenarios together, on the first test that needs them.
const std::vector<dos_run>& dos_runs() {
    static scratch_folder scratch;
    static const std::vector<dos_run> runs = [] {
        std::vector<dosbox_case> cases;
        for (const scenario& s : dosbox_scenarios())
            cases.push_back(dosbox_case_of(s));
        return run_in_dosbox(cases, this_dos_build(), scratch.path());
    }();
    return runs;
}

// The program names itself in its messages by argument 0, at the start of a line or in the
// usage message; there the DOS build's argument 0 stands for the host's.
std::string with_host_argument_0(const std::string& text, const std::string& dos,
                                 const std::string& host) {
    const std::string usage = "usage: ";
    std::string result;
    for (size_t at = 0; at < text.size();) {
        bool line_start = at == 0 || text[at - 1] == '\n';
        bool after_usage = result.size() >= usage.size() &&
                           result.compare(result.size() - usage.size(), usage.size(), usage) == 0;
        if ((line_start || after_usage) && text.compare(at, dos.size(), dos) == 0) {
            result += host;
            at += dos.size();
        } else {
            result += text[at++];
        }
    }
    return result;
}

TEST(dosbox_comparison, has_scenarios_to_compare) {
    ASSERT_FALSE(dosbox_scenarios().empty());
}

TEST(dosbox_comparison, puts_the_host_argument_0_only_where_the_program_names_itself) {
    struct row {
        std::string dos_error;
        std::string compared;
    };
    const row rows[] = {
        {"usage: Y:\\SALVAGE.COM [-d tmpdir] lostfile...\r\n",
         "usage: salvage [-d tmpdir] lostfile...\r\n"},
        {"NOTES.TXT: bad header in tmp file\r\nY:\\SALVAGE.COM: temp directory from TMP\r\n",
         "NOTES.TXT: bad header in tmp file\r\nsalvage: temp directory from TMP\r\n"},
        {"A:Y:\\SALVAGE.COM\r\n", "A:Y:\\SALVAGE.COM\r\n"},
    };
    for (const row& r : rows)
        EXPECT_EQ(visible(r.compared),
                  visible(with_host_argument_0(r.dos_error, "Y:\\SALVAGE.COM", "salvage")));
}

class dosbox_scenario : public testing::TestWithParam<size_t> {};

TEST_P(dosbox_scenario, gives_what_the_host_build_gives) {
    const scenario& s = dosbox_scenarios()[GetParam()];
    const dos_run& dos = dos_runs()[GetParam()];
    ASSERT_TRUE(dos.problem.empty()) << dos.problem;

    scratch_folder host_scratch;
    outcome host = run_on_host(s, host_scratch.path());
    outcome got = dos.result;
    got.error = with_host_argument_0(got.error, dos_argument_0(s, this_dos_build()), s.program);
    SCOPED_TRACE("MS-DOS " + s.version + " in DOSBox against the host build");
    expect_same_outcome(s, host, got, false);
}

std::string name_of(const testing::TestParamInfo<size_t>& info) {
    return dosbox_scenarios()[info.param].program + "_" + dosbox_scenarios()[info.param].name;
}

INSTANTIATE_TEST_SUITE_P(tables, dosbox_scenario,
                         testing::Range<size_t>(0, dosbox_scenarios().size()), name_of);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(dosbox_scenario);

} // namespace
