// Standard input from a pipe. Under MS-DOS a pipe is a file, and programs position it; the
// host keeps a copy of what it has read from the pipe, and serves the handle from the copy
// wherever it has been positioned.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dos_error.h"
#include "host/handles.h"

// No program here positions a pipe beyond its 65536th kilobyte (a temp file's last block
// ends there), and an endless pipe must not fill the host's disk: the copy stops there, and
// reading at or beyond it finds the end.
constexpr int64_t piped_input_limit = int64_t{65536} * 1024;

// Reads up to `count` bytes at the handle's position: from the copy where it holds them, else
// from the pipe, as far as asked and no further, keeping what arrives in the copy.
dos_error read_piped(open_file& file, char* bytes, size_t count, size_t& done);

// Moves the handle's position as seek_handle does. The pipe is read into the copy up to the
// new position, or to its end for a position from the end, never past the limit.
dos_error seek_piped(open_file& file, int64_t offset, int whence, uint32_t& position);
