// The program-wide buffers: the state that the driver, the recovery of a lost file and the
// temp file reader share. MS-DOS reads and writes all of them by address, so they lie in the data
// segment; nothing is allocated per lost file.
#pragma once

#include "data_segment.h"

// One block of a temp file: the header block or a data block.
constexpr uint16_t block_size = 1024;

// At most 29 characters and their NUL; empty stands for the current directory.
constexpr size_t temp_directory_limit = 29;
extern dos_buffer<temp_directory_limit + 1> temp_directory;

extern dos_buffer<block_size> header_buffer;
// Exactly one data block, with no room for a terminating byte behind it.
extern dos_buffer<block_size> block_buffer;

// A run does one thing, so one area serves whichever it does: the text of a recovery or of
// filter mode on its way out in large writes, or the cluster bitmaps of a scan. A .COM
// program's one segment has no room for each to have its own.
extern dos_buffer<16384> work_area;
