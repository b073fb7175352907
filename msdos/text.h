// Texts as a DOS C runtime handles them: NUL-terminated strings of bytes, and numbers written
// as hexadecimal digits.
#pragma once

#include <cstddef>
#include <cstdint>

// The number of bytes in front of the NUL.
size_t text_length(const char* text);

// Byte for byte the same, up to and including the NUL.
bool same_text(const char* a, const char* b);

// Room for the hexadecimal digits of any 32-bit value and their NUL.
constexpr size_t hex_digits_room = 9;

enum class hex_case { lower, upper };

// The hexadecimal digits of `value`, zero-filled to at least `min_digits` (at most 8) as
// "%04x" or "%04X" fill them, NUL-terminated in `digits`; gives their number.
size_t format_hex(uint32_t value, int min_digits, hex_case letters,
                  char (&digits)[hex_digits_room]);
