// What the text of a temp file looks like in a listing: its size once line ends are CR LF, and
// the start of its first line that holds more than blanks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "text_stream.h"

constexpr size_t first_line_room = 40;

struct text_summary {
    uint32_t size;
    char first_line[first_line_room];
    size_t shown;     // bytes of the line kept, at most first_line_room
    size_t length;    // of the line so far
    bool has_content; // the line holds more than blanks, tabs and carriage returns
    bool found;       // the first line with content is complete in first_line

    void take(const char* bytes, size_t count) {
        for (size_t i = 0; i < count; ++i)
            take(bytes[i]);
    }
    void take(char c);
    // After the last byte: a first line that the text ends in counts too.
    void end();
};

// The first line as kept, control bytes and bytes from 7Fh up shown as '.'.
void put_shown(text_stream& out, const text_summary& text);
