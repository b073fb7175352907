// MSDOS_FAIL_CALL: the call a fault is aimed at, by its place in the run or by its function
// and occurrence.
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
};

// A run: 30h, 3D02h, 3Fh, 4301h, 3Fh, 4300h, 3Fh, 4301h, 40h.
const std::vector<dos_call> run = {{0x30, 0x00}, {0x3D, 0x02}, {0x3F, 0x00},
                                   {0x43, 0x01}, {0x3F, 0x00}, {0x43, 0x00},
                                   {0x3F, 0x00}, {0x43, 0x01}, {0x40, 0x00}};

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

class aimed_call : public testing::TestWithParam<aimed_case> {};

TEST_P(aimed_call, fails_that_call_alone) {
    call_target target;
    ASSERT_TRUE(target.parse(GetParam().setting));
    int hit = 0;
    for (size_t i = 0; i < run.size(); ++i) {
        if (target.hit(run[i].function, run[i].subfunction)) {
            EXPECT_EQ(hit, 0) << "a second call hit: " << i + 1;
            hit = static_cast<int>(i + 1);
        }
    }
    EXPECT_EQ(hit, GetParam().hit);
}

INSTANTIATE_TEST_SUITE_P(host, aimed_call, testing::ValuesIn(aimed_cases));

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
                            "0x3F#1"}) {
        call_target target;
        EXPECT_FALSE(target.parse(bad)) << bad;
    }
}

} // namespace
