// Output streams of a DOS C runtime: bytes gathered in a buffer of the data segment and
// handed to MS-DOS in large writes. A text stream writes every line feed as carriage return
// and line feed. The first failure is kept, and nothing more is written after it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "data_segment.h"
#include "dos_error.h"

struct text_stream {
    uint16_t handle;
    char* buffer;
    uint16_t capacity;
    uint16_t used;
    bool translate_line_feeds;
    bool unbuffered; // flushed at the end of every put_* call
    dos_error error;
};

template <size_t N>
text_stream make_text_stream(uint16_t handle, dos_buffer<N>& buffer, bool translate_line_feeds,
                             bool unbuffered = false) {
    return text_stream{handle,     buffer.bytes, static_cast<uint16_t>(N), 0, translate_line_feeds,
                       unbuffered, dos_ok};
}

void put_bytes(text_stream& out, const char* bytes, size_t count);
void put_string(text_stream& out, const char* text);
void put_char(text_stream& out, char c);
// Uppercase hexadecimal, zero-filled to at least `min_digits` ("%02X").
void put_hex_upper(text_stream& out, uint32_t value, int min_digits);
// Decimal, zero-filled to at least `min_digits` ("%02u").
void put_decimal(text_stream& out, uint32_t value, int min_digits = 1);
// `hundredths` / 100 with two decimals, right-aligned in `min_width` ("%4.2f" of n / 100.0).
void put_two_decimals(text_stream& out, uint32_t hundredths, int min_width);

// Writes out what the buffer holds; gives the stream's first failure, if any.
dos_error flush(text_stream& out);
// Flushes and closes the handle; gives the first failure of the stream or of the close.
dos_error close_stream(text_stream& out);

// The program's standard output (buffered) and standard error (unbuffered), both text streams.
text_stream& console_output();
text_stream& console_error();
// Both as a program starts with them: empty, and no failure kept. For a host that runs a
// program more than once in one process.
void reset_console_streams();
