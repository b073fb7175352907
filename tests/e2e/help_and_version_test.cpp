// --help, -h and --version as the first argument, on the host: answered on standard output
// with exit status 0 before the program starts, so that nothing on the drives changes, not
// even with settings that would stop the program (a malformed MSDOS_VERSION here).
#include <gtest/gtest.h>
#include <string>

#include "expect.h"
#include "host_runner.h"
#include "io_sys_image.h"
#include "temp_file_builder.h"

#ifndef PROGRAMS_VERSION
#error "PROGRAMS_VERSION must give the version of the programs"
#endif

namespace {

struct asking {
    const char* label;
    const char* program;
    const char* argument;
    std::string begins; // what standard output begins with
    bool whole;         // and is all of it
};

std::string version_lines(const std::string& program) {
    return program + " " + PROGRAMS_VERSION +
           "\nover the host's MS-DOS, which reports version 5.00 unless MSDOS_VERSION sets "
           "another\n";
}

const std::string salvage_usage = "usage: salvage [-d tmpdir] lostfile...\n"
                                  "       salvage < tempfile > textfile\n"
                                  "       salvage [-d tmpdir] -l\n"
                                  "       salvage [-d tmpdir] -s [folder]\n\n";
const std::string bootmender_usage = "usage: bootmender\n\n";

const asking askings[] = {
    {"salvage_help", "salvage", "--help", salvage_usage, false},
    {"salvage_h", "salvage", "-h", salvage_usage, false},
    {"salvage_version", "salvage", "--version", version_lines("salvage"), true},
    {"bootmender_help", "bootmender", "--help", bootmender_usage, false},
    {"bootmender_h", "bootmender", "-h", bootmender_usage, false},
    {"bootmender_version", "bootmender", "--version", version_lines("bootmender"), true},
};

class help_and_version : public testing::TestWithParam<asking> {};

TEST_P(help_and_version, answers_before_the_program_starts) {
    const asking& a = GetParam();
    scenario s;
    s.name = a.label;
    s.program = a.program;
    s.arguments = {a.argument, "NOTES.TXT"};
    s.version = "not a version";
    // What either program would change: an unpatched IO.SYS, a temp file with a lost file.
    s.before = {
        {.path = "IO.SYS",
         .bytes = io_sys_image(0x1A00, {unpatched_at(offset_211)}),
         .attributes = 0x07},
        {.path = "zor70000.002", .bytes = temp_file_builder().table({1}).block(1, "x\n").bytes()},
    };

    scratch_folder scratch;
    outcome got = run_on_host(s, scratch.path());
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.error, "");
    EXPECT_TRUE(got.output.starts_with(a.begins)) << visible(got.output);
    if (a.whole)
        EXPECT_EQ(got.output, a.begins);
    else
        EXPECT_NE(got.output.find("MSDOS_DRIVE_A"), std::string::npos) << visible(got.output);
    EXPECT_EQ(got.output.find('\r'), std::string::npos) << "a Linux answer ends lines in LF";
    s.expected_output = got.output;
    s.expected_files = s.before;
    expect_outcome(s, got);
}

INSTANTIATE_TEST_SUITE_P(host, help_and_version, testing::ValuesIn(askings),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
