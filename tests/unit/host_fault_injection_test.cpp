// MSDOS_FAIL_CALL: the call a fault is aimed at, by its place in the run, by its function and
// occurrence, or by those on one file.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/fault_injection.h"

namespace {

struct dos_call {
    uint8_t function;
    uint8_t subfunction;
    std::string file; // the name given, or the one the handle was opened under
};

// A run: 30h, 3D02h on A:\IO.SYS, 3Fh on it, 4301h on \DOCS\NOTES.TXT, 3Fh on the console,
// 4300h on notes.txt, 3Fh on io.sys, 4301h on IO.SYS, 40h on the console.
const std::vector<dos_call> run = {
    {0x30, 0x00, ""},           {0x3D, 0x02, "A:\\IO.SYS"},
    {0x3F, 0x00, "A:\\IO.SYS"}, {0x43, 0x01, "\\DOCS\\NOTES.TXT"},
    {0x3F, 0x00, ""},           {0x43, 0x00, "notes.txt"},
    {0x3F, 0x00, "a:io.sys"},   {0x43, 0x01, "IO.SYS"},
    {0x40, 0x00, ""},
};

struct aimed_case {
    const char* setting;
    int hit; // the call of `run` it fails, from 1; 0 for none
};

void PrintTo(const aimed_case& c, std::ostream* os) {
    *os << c.setting;
}

const aimed_case aimed_cases[] = {
    {"1", 1},      {"9", 9},      {"10", 0},     {"0", 0},    {"3F#1", 3},
    {"3F#2", 5},   {"3f#3", 7},   {"3F#4", 0},   {"43#2", 6}, {"4301#1", 4},
    {"4301#2", 8}, {"4300#1", 6}, {"4302#1", 0}, {"30#1", 1}, {"3D#1", 2},
    {"3D02#1", 2}, {"3D42#1", 0}, {"40#01", 9},  {"41#1", 0},
};

// On one file: the last component of the name the call is on, case ignored.
const aimed_case aimed_by_file_cases[] = {
    {"3F@IO.SYS#1", 3},      {"3F@io.sys#2", 7},   {"3F@IO.SYS#3", 0}, {"43@NOTES.TXT#2", 6},
    {"4301@NOTES.TXT#1", 4}, {"4301@io.sys#1", 8}, {"3D@IO.SYS#1", 2}, {"3D02@IO.SYS#1", 2},
    {"3D@IO#1", 0},          {"3F@DOCS#1", 0},     {"40@IO.SYS#1", 0},
};

class aimed_call : public testing::TestWithParam<aimed_case> {};

TEST_P(aimed_call, fails_that_call_alone) {
    call_target target;
    ASSERT_TRUE(target.parse(GetParam().setting));
    int hit = 0;
    for (size_t i = 0; i < run.size(); ++i) {
        if (target.hit(run[i].function, run[i].subfunction, run[i].file)) {
            EXPECT_EQ(hit, 0) << "a second call hit: " << i + 1;
            hit = static_cast<int>(i + 1);
        }
    }
    EXPECT_EQ(hit, GetParam().hit);
}

INSTANTIATE_TEST_SUITE_P(host, aimed_call, testing::ValuesIn(aimed_cases));
INSTANTIATE_TEST_SUITE_P(by_file, aimed_call, testing::ValuesIn(aimed_by_file_cases));

TEST(call_target, refuses_what_names_no_call) {
    for (const char* bad : {"",
                            "x",
                            "-1",
                            "+3",
                            " 3",
                            "3 ",
                            "1073741825",
                            "3F",
                            "3F#",
                            "3F#0",
                            "#1",
                            "3#1",
                            "3F0#1",
                            "3F010#1",
                            "3G#1",
                            "3F#x",
                            "3F#1#1",
                            "3F#-1",
                            "3F#1073741825",
                            "0x3F#1",
                            "3F@#1",
                            "3F@IO.SYS",
                            "3F@IO.SYS#",
                            "3F@IO.SYS#0",
                            "3F@\\IO.SYS#1",
                            "3F@A:IO.SYS#1",
                            "3F@DOS/IO.SYS#1",
                            "@IO.SYS#1",
                            "3@IO.SYS#1",
                            "1@IO.SYS"}) {
        call_target target;
        EXPECT_FALSE(target.parse(bad)) << bad;
    }
}

} // namespace
