/*
 * Compares two byte strings and, where they differ, builds a gtest failure that names the first
 * differing offset and shows a stretch of each side from one shared start, so the two lines can be
 * read against each other. The vector form only views its bytes as characters and hands them to
 * the string form, so both give the same message.
 */
#include "same_bytes.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

constexpr size_t window = 16;
constexpr size_t before_difference = 8;

// One side's bytes from `start`, as hexadecimal and as text, padded to the window's width
// where the side ends first so that the two lines stay aligned.
std::string window_line(std::string_view bytes, size_t start) {
    std::string hex, text;
    for (size_t i = start; i < start + window; ++i) {
        if (i < bytes.size()) {
            // A char may be signed: FFh would then widen to a negative int and print as more than
            // two digits.
            unsigned char c = static_cast<unsigned char>(bytes[i]);
            char byte[4];
            std::snprintf(byte, sizeof byte, "%02X ", c);
            hex += byte;
            text += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '.';
        } else {
            hex += "   ";
            text += ' ';
        }
    }
    return hex + " |" + text + "|";
}

} // namespace

::testing::AssertionResult same_bytes(const char* a_expression, const char* b_expression,
                                      std::string_view a, std::string_view b) {
    if (a == b)
        return ::testing::AssertionSuccess();
    // Only the shorter length is compared, so neither side is read past its end. Where one side is
    // a prefix of the other, the offset is the shorter length.
    size_t at =
        std::mismatch(a.begin(), a.begin() + std::min(a.size(), b.size()), b.begin()).first -
        a.begin();
    // The offset is unsigned, so a difference in the first 8 bytes starts the window at 0 instead
    // of wrapping round.
    size_t start = at > before_difference ? at - before_difference : 0;
    return ::testing::AssertionFailure()
           << a_expression << " and " << b_expression << " differ at offset " << at << " of "
           << a.size() << " and " << b.size() << " bytes; from offset " << start << ":\n"
           << "  " << window_line(a, start) << "  " << a_expression << "\n"
           << "  " << window_line(b, start) << "  " << b_expression;
}

::testing::AssertionResult same_bytes(const char* a_expression, const char* b_expression,
                                      const std::vector<uint8_t>& a,
                                      const std::vector<uint8_t>& b) {
    return same_bytes(a_expression, b_expression,
                      std::string_view(reinterpret_cast<const char*>(a.data()), a.size()),
                      std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
}
