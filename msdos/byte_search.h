// Finding one byte value in a run of bytes, a machine word at a time: filter mode and the
// recovery of a lost file scan every byte of the text for its NUL and its line feeds.
#pragma once

#include <cstddef>

// The offset of the first `byte` in bytes[0, count), or `count` when there is none.
size_t find_byte(const char* bytes, size_t count, char byte);
