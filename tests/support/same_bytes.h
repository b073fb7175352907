// Byte comparisons that show where two byte strings part: their lengths, the first offset
// that differs, and 16 bytes of each side around it in hexadecimal and as text.
#pragma once

#include <cstdint>
#include <gtest/gtest.h>
#include <string_view>
#include <vector>

// A gtest predicate formatter, for EXPECT_PRED_FORMAT2; silent when the two are equal.
::testing::AssertionResult same_bytes(const char* a_expression, const char* b_expression,
                                      std::string_view a, std::string_view b);
::testing::AssertionResult same_bytes(const char* a_expression, const char* b_expression,
                                      const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);

#define EXPECT_SAME_BYTES(a, b) EXPECT_PRED_FORMAT2(same_bytes, a, b)
#define ASSERT_SAME_BYTES(a, b) ASSERT_PRED_FORMAT2(same_bytes, a, b)
