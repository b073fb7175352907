/*
 * Checks the whole text of the byte comparison, spacing included, for equal strings, a difference
 * in the middle, a prefix and an empty side. Each case goes through the string form first and
 * then, copied into vectors, through the other one, which has to give the same message.
 */
#include "same_bytes.h"

#include <ostream>
#include <string>

namespace {

struct same_bytes_case {
    const char* name;
    std::string a;
    std::string b;
    const char* message; // empty when the two are equal
};

void PrintTo(const same_bytes_case& c, std::ostream* out) {
    *out << c.name;
}

// 40 bytes in which byte 20 alone differs, a control byte on one side.
std::string middle(char at_20) {
    std::string bytes = "0123456789abcdefghijklmnopqrstuvwxyzABCD";
    // Offset 20 of the text is already 'k', so middle('k') is the text unchanged and any other
    // argument alters one byte.
    bytes[20] = at_20;
    return bytes;
}

// Strings that hold a zero byte are given with their length, since one built from the literal
// alone would end at the zero.
const same_bytes_case same_bytes_cases[] = {
    {"equal", std::string("a\0b\r\n", 5), std::string("a\0b\r\n", 5), ""},
    {"differ_in_the_middle", middle('k'), middle('\x1B'),
     "a and b differ at offset 20 of 40 and 40 bytes; from offset 12:\n"
     "  63 64 65 66 67 68 69 6A 6B 6C 6D 6E 6F 70 71 72  |cdefghijklmnopqr|  a\n"
     "  63 64 65 66 67 68 69 6A 1B 6C 6D 6E 6F 70 71 72  |cdefghij.lmnopqr|  b"},
    {"one_a_prefix_of_the_other", "0123456789abcdef", "0123456789ab",
     "a and b differ at offset 12 of 16 and 12 bytes; from offset 4:\n"
     "  34 35 36 37 38 39 61 62 63 64 65 66              |456789abcdef    |  a\n"
     "  34 35 36 37 38 39 61 62                          |456789ab        |  b"},
    {"empty_and_not_empty", "", std::string("\0\xFF", 2),
     "a and b differ at offset 0 of 0 and 2 bytes; from offset 0:\n"
     "                                                   |                |  a\n"
     "  00 FF                                            |..              |  b"},
};

class same_bytes_test : public ::testing::TestWithParam<same_bytes_case> {};

TEST_P(same_bytes_test, says_where_the_bytes_part_and_nothing_when_they_do_not) {
    const same_bytes_case& c = GetParam();
    ::testing::AssertionResult got = same_bytes("a", "b", c.a, c.b);
    // A case without a message is one that has to succeed, so the table needs no separate flag for
    // it.
    EXPECT_EQ(static_cast<bool>(got), std::string(c.message).empty());
    EXPECT_EQ(std::string(got.message()), c.message);
    std::vector<uint8_t> a(c.a.begin(), c.a.end()), b(c.b.begin(), c.b.end());
    EXPECT_EQ(std::string(same_bytes("a", "b", a, b).message()), c.message) << "as vectors";
}

INSTANTIATE_TEST_SUITE_P(cases, same_bytes_test, ::testing::ValuesIn(same_bytes_cases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
