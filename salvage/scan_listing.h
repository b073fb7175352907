// The listing of a disk scan: a line per text found, on standard output, those dated by an entry
// of the temp directory first, newest first, then the others in the order of their clusters.
#pragma once

#include <cstdint>

#include "found_text.h"

// The dated finds wait in a table of fixed size, sorted newest first. False when it is full.
constexpr int dated_room = 32;
void clear_dated_finds();
bool keep_dated_find(const found_text& text);
int dated_finds();
found_text& dated_find(int index);
// Whether a dated find begins at the cluster: a header is listed once.
bool is_dated_head(uint32_t cluster);

// `file` the name of the file the text was written to, "" when that failed, none without one.
//   214  2027-01-04 10:15:32  12/12 blocks    complete  past the size of ZOR70000.002  Dear Sir,
void put_found_line(const found_text& text, const char* file);

// The line when the scan found nothing.
void put_nothing_found(char letter);
