/*
 * Writes single listing fields straight to the caller's stream; text or a number wider than its
 * column is written whole and shifts what follows.
 */
#include "listing_fields.h"

#include "text.h"

void put_padded(text_stream& out, const char* text, size_t width) {
    put_string(out, text);
    for (size_t n = text_length(text); n < width; ++n)
        put_char(out, ' ');
}

void put_right_aligned(text_stream& out, uint32_t value, int width) {
    // Zero still prints one digit; 1234 counts 4, so width 7 gets three blanks.
    int digits = 1;
    for (uint32_t rest = value / 10; rest != 0; rest /= 10)
        ++digits;
    for (; digits < width; ++digits)
        put_char(out, ' ');
    put_decimal(out, value);
}

void put_stamp(text_stream& out, uint16_t date, uint16_t time) {
    // A date of 5D98h splits into 46, 12 and 24: 2026-12-24.
    put_decimal(out, 1980u + (date >> 9), 4);
    put_char(out, '-');
    put_decimal(out, (date >> 5) & 0x0F, 2);
    put_char(out, '-');
    put_decimal(out, date & 0x1F, 2);
    put_char(out, ' ');
    put_decimal(out, time >> 11, 2);
    put_char(out, ':');
    put_decimal(out, (time >> 5) & 0x3F, 2);
    put_char(out, ':');
    // Seconds are kept in units of two: 16 prints as 32.
    put_decimal(out, (time & 0x1F) * 2u, 2);
}
