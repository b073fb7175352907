// The start-up code of the DOS build, in DOSBox: what a program finds in argc, argv and its
// environment under each MS-DOS version, from a command tail and environment given exactly.
#include <gtest/gtest.h>

#include "dosbox_build.h"
#include "dosbox_runner.h"
#include "expect.h"
#include "host_runner.h"

namespace {

// The row's position ties everything together: start_up_runs() makes one case from each row in
// table order, and a test reads the row and the run at the same index.
struct start_up_row {
    std::string name;
    std::string version;
    std::string command_tail;
    std::vector<std::pair<std::string, std::string>> environment;
    std::string expected_output;
    int expected_status;
};

// What the probe writes, and the status it returns, when the start-up hands it over.
std::string probe_lines(const std::vector<std::string>& arguments,
                        const std::vector<std::string>& environment) {
    // The count includes the program's own name, so {"STARTPRO", "x"} gives "argc 2". The probe's
    // complaint about a missing null pointer behind the arguments is never expected here, so it
    // would fail a row.
    std::string lines = "argc " + std::to_string(arguments.size()) + "\r\n";
    for (const std::string& a : arguments)
        lines += "[" + a + "]\r\n";
    for (const std::string& e : environment)
        lines += "env " + e + "\r\n";
    return lines;
}
// Must stay equal to what program_main in startprobe.cpp returns.
constexpr int probe_status = 7;
const std::string probe_path = "Y:\\STARTPRO.COM";

// Forty variables of 64 characters: the copy of 2 KiB holds the first 31 whole strings.
std::vector<std::pair<std::string, std::string>> long_environment() {
    std::vector<std::pair<std::string, std::string>> variables;
    for (int i = 0; i < 40; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "V%02d", i);
        // "V00=" and 60 letters make 64 characters, 65 bytes with the closing null. 31 strings
        // take 2015 bytes, and a 32nd would need 2080, more than 2048.
        variables.emplace_back(name, std::string(60, static_cast<char>('a' + i % 26)));
    }
    return variables;
}

std::vector<std::string> strings_of(const std::vector<std::pair<std::string, std::string>>& vars,
                                    size_t count) {
    std::vector<std::string> strings;
    for (size_t i = 0; i < count && i < vars.size(); ++i)
        strings.push_back(vars[i].first + "=" + vars[i].second);
    return strings;
}

std::vector<start_up_row> make_start_up_rows() {
    std::string many_words;
    std::vector<std::string> sixty_three{probe_path};
    // 63 times " a" is 126 characters, the longest tail that run_program takes. With the program's
    // name in front, the probe should count 64 arguments.
    for (int i = 0; i < 63; ++i) {
        many_words += " a";
        sixty_three.push_back("a");
    }
    return {
        {"words_split_at_blanks_and_tabs",
         "5.00",
         " one\ttwo  three \t",
         {{"A", "1"}, {"B", ""}},
         probe_lines({probe_path, "one", "two", "three"}, {"A=1", "B="}),
         probe_status},
        {"no_tail_and_no_environment", "3.10", "", {}, probe_lines({probe_path}, {}), probe_status},
        {"a_full_command_tail", "5.00", many_words, {}, probe_lines(sixty_three, {}), probe_status},
        {"environment_cut_behind_the_last_string_that_fits", "5.00", " x", long_environment(),
         probe_lines({probe_path, "x"}, strings_of(long_environment(), 31)), probe_status},
        {"name_in_upper_case_under_dos_2",
         "2.11",
         " x",
         {{"TMP", "\\T"}},
         probe_lines({"STARTPRO", "x"}, {"TMP=\\T"}),
         probe_status},
        {"name_in_upper_case_under_dos_2_05",
         "2.05",
         "",
         {},
         probe_lines({"STARTPRO"}, {}),
         probe_status},
        // The program runs with neither arguments nor environment and ends with function 00h,
        // which knows no status and flushes nothing.
        {"dos_1_hands_over_nothing_and_ends_by_function_0", "1.25", " x", {{"TMP", "\\T"}}, "", 0},
    };
}

// Built on the first call and then kept, so the test range, the test names and the runs all see
// the same rows.
const std::vector<start_up_row>& start_up_rows() {
    static const std::vector<start_up_row> rows = make_start_up_rows();
    return rows;
}

const std::vector<dos_run>& start_up_runs() {
    // Declared before the runs because their initialiser uses its path. Being static, it also
    // outlives the first call.
    static scratch_folder scratch;
    // The initialiser runs once, so the first test to ask pays for the whole batch and the later
    // ones only read their result.
    static const std::vector<dos_run> runs = [] {
        std::vector<dosbox_case> cases;
        for (const start_up_row& row : start_up_rows()) {
            scenario s;
            s.name = row.name;
            s.program = "startprobe";
            s.version = row.version;
            s.environment = row.environment;
            s.input_from = input_kind::null_device;
            cases.push_back(dosbox_case{s, row.command_tail, ""});
        }
        return run_in_dosbox(cases, this_dos_build(), scratch.path());
    }();
    return runs;
}

class dos_start_up : public testing::TestWithParam<size_t> {};

TEST_P(dos_start_up, hands_over_what_ms_dos_gives) {
    const start_up_row& row = start_up_rows()[GetParam()];
    const dos_run& run = start_up_runs()[GetParam()];
    // Ends the test here when the run reported a problem, so that its output and status are not
    // compared.
    ASSERT_TRUE(run.problem.empty()) << run.problem;
    EXPECT_EQ(visible(row.expected_output), visible(run.result.output)) << "standard output";
    EXPECT_EQ("", visible(run.result.error)) << "standard error";
    EXPECT_EQ(row.expected_status, run.result.status) << "exit status";
}

// GoogleTest needs these names to be unique and made of letters, digits and underscores, which
// binds the name of each new row.
std::string name_of(const testing::TestParamInfo<size_t>& info) {
    return start_up_rows()[info.param].name;
}

// The end of the range is exclusive: seven rows give the indices 0 to 6.
INSTANTIATE_TEST_SUITE_P(rows, dos_start_up, testing::Range<size_t>(0, start_up_rows().size()),
                         name_of);

} // namespace
