// Standard input from a pipe. Under MS-DOS a pipe is a file, and programs position it; the
// host keeps a copy of what is read so that handle 0 can become that file when positioned.
#pragma once

#include <cstddef>

#include "dos_error.h"
#include "host/handles.h"

// Keeps `count` bytes just read from the pipe in the copy.
dos_error keep_piped_bytes(open_file& file, const char* bytes, size_t count);

// Reads the rest of the pipe into the copy, and serves the handle from the copy from then on,
// positioned where reading had got to. Until then the pipe is read only as far as asked, so
// a program that reads a few bytes from an endless pipe does not wait for its end.
dos_error settle_piped_input(open_file& file);
