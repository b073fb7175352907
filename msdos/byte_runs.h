// Runs of bytes: filter mode and the recovery of a lost file scan every byte of the text for
// its NUL and its line feeds, and copy the runs between them. Each build has its own: the
// host's (byte_runs.cpp) on the C library, the DOS build's (dos/byte_runs.cpp) on the string
// instructions.
#pragma once

#include <cstddef>

// The offset of the first `byte` in bytes[0, count), or `count` when there is none.
size_t find_byte(const char* bytes, size_t count, char byte);

// Copies `count` bytes to `to`; the two runs do not overlap.
void copy_bytes(char* to, const char* from, size_t count);
