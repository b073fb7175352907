// MSDOS_FAIL_CALL: the call a fault is aimed at, by its place in the run, by its function and
// occurrence, or by those on one file.
#include <cstdint>
#include <map>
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

// How fault injection takes each call, which the fault sweep relies on: which functions a fault
// may fail, and which are on a file (by the name at DS:DX or the handle in BX) that a fault
// aimed by name finds. A function or subfunction that is not served (the other subfunctions of
// 44h among them) can fail, as the host fails it with error 1, and is on no file.
struct handling_case {
    uint8_t function;
    int subfunction; // -1: every subfunction
    call_handling expected;
};

constexpr int any = -1;
constexpr call_handling cannot_fail{false, false, false, false, false};
constexpr call_handling can_fail_on_none{true, false, false, false, false};
constexpr call_handling on_a_name{true, true, false, false, false};
constexpr call_handling opens_by_name{true, true, false, true, false};
constexpr call_handling on_a_handle{true, false, true, false, false};
constexpr call_handling closes_a_handle{true, false, true, false, true};

const handling_case handling_cases[] = {
    {0x00, any, cannot_fail},   {0x01, any, cannot_fail},     {0x09, any, cannot_fail},
    {0x19, any, cannot_fail},   {0x1A, any, cannot_fail},     {0x30, any, cannot_fail},
    {0x32, any, cannot_fail},   {0x5B, any, opens_by_name},   {0x3C, any, opens_by_name},
    {0x3D, any, opens_by_name}, {0x3E, any, closes_a_handle}, {0x3F, any, on_a_handle},
    {0x40, any, on_a_handle},   {0x41, any, on_a_name},       {0x42, any, on_a_handle},
    {0x43, any, on_a_name},     {0x44, 0x00, on_a_handle},    {0x47, any, can_fail_on_none},
    {0x4C, any, cannot_fail},   {0x4E, any, on_a_name},       {0x4F, any, can_fail_on_none},
    {0x57, any, on_a_handle},
};

std::string describe(call_handling h) {
    return std::string(h.can_fail ? "can fail" : "cannot fail") +
           (h.gives_a_name ? ", gives a name" : "") + (h.on_a_handle ? ", on a handle" : "") +
           (h.opens_a_handle ? ", opens a handle" : "") +
           (h.closes_a_handle ? ", closes a handle" : "");
}

TEST(call_handling, of_every_function_and_subfunction) {
    std::map<int, call_handling> expected;
    for (const handling_case& c : handling_cases)
        for (int al = 0; al < 256; ++al)
            if (c.subfunction == any || c.subfunction == al)
                expected[c.function << 8 | al] = c.expected;
    for (int ah = 0; ah < 256; ++ah) {
        for (int al = 0; al < 256; ++al) {
            auto row = expected.find(ah << 8 | al);
            call_handling want = row != expected.end() ? row->second : can_fail_on_none;
            EXPECT_EQ(describe(handling_of(static_cast<uint8_t>(ah), static_cast<uint8_t>(al))),
                      describe(want))
                << std::hex << "function " << ah << ", subfunction " << al;
        }
    }
}

// Interrupt 25h is one call whatever AH holds (AL is the drive), a fault may fail it, and it is
// on no file; an interrupt that is not served is taken as 21h takes a function it does not
// serve.
TEST(call_handling, of_the_other_interrupts) {
    for (int ah = 0; ah < 256; ++ah)
        for (int al : {0x00, 0x02, 0xFF})
            EXPECT_EQ(
                describe(handling_of(0x25, static_cast<uint8_t>(ah), static_cast<uint8_t>(al))),
                describe(can_fail_on_none))
                << std::hex << "AH " << ah << ", AL " << al;
    EXPECT_EQ(describe(handling_of(0x26, 0x00, 0x00)), describe(can_fail_on_none));
}

} // namespace
