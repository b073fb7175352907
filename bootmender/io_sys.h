// IO.SYS in the root directory of the current drive: the one file the patcher works on, and
// the operations on it. Apart from the writes of the pair, which say whether MS-DOS took both
// bytes, none of them gives an error back: a failure is reported (failure_report.h) and ends
// the run, except that the run may go on after a refused opening or deletion when the user
// answers Y. Each writes out what standard output holds first.
#pragma once

#include <cstdint>

#include "data_segment.h"
#include "failure_report.h"

// "\IO.SYS": no drive letter, so always the current drive.
extern dos_buffer<8> io_sys_name;

// Opens IO.SYS for reading and writing as it is, or creates it empty, with no attributes,
// where there is none. After a refusal and the user's Y it tries again.
void open_io_sys();

// True when the open IO.SYS holds no byte at all.
bool io_sys_is_empty();

// Positions IO.SYS at `offset` bytes from its start.
void position_io_sys(int32_t offset, failure_place place);

// Reads the byte at the position and moves on by one; false at the end of the file.
bool read_io_sys_byte(uint8_t& byte, failure_place place);

// Writes two bytes at the position in one request. Gives false when MS-DOS took the first
// byte alone; a refusal, or a write of no byte at all, ends the run.
bool write_io_sys_pair(uint8_t first, uint8_t second, failure_place place);

// Writes two bytes at `offset` in one request, and reports nothing: gives whether MS-DOS
// positioned the file and took both. For putting back what a failed write changed.
bool rewrite_io_sys_pair(int32_t offset, uint8_t first, uint8_t second);

void close_io_sys(failure_place place);

// Deletes IO.SYS by name; it must be closed. After a refusal and the user's Y it gives up
// and leaves the file.
void delete_io_sys();
