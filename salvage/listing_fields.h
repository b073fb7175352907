// The fields of salvage's listings, written as their columns want them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "text_stream.h"

// `text`, then blanks up to `width`.
void put_padded(text_stream& out, const char* text, size_t width);

// `value` in decimal behind blanks that fill `width`.
void put_right_aligned(text_stream& out, uint32_t value, int width);

// A directory entry's stamp as MS-DOS keeps it: 2026-12-24 10:15:32.
void put_stamp(text_stream& out, uint16_t date, uint16_t time);
