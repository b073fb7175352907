// The handle table: at most 20 handles, 0 to 2 the host's standard streams at start. A handle
// is a slot that holds an open file of any kind (open_files/open_file.h), or nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "dos_calls.h"
#include "dos_error.h"
#include "host/open_files/open_file.h"

constexpr uint16_t handle_limit = 20;

// The slots, which the machine state holds (machine.h) and the functions below work on.
struct handle_table {
    std::unique_ptr<open_file> slots[handle_limit];
    bool ready = false; // handles 0 to 2 hold the standard streams that the program started with
};

// The machine state's table.
handle_table& the_handle_table();

// The open file behind `handle`, or nullptr when the handle is not open.
open_file* file_of_handle(uint16_t handle);

// Gives `file` the lowest free handle. The table owns the file from then on, and closes it
// when there is no free handle (error 4).
dos_error add_handle(std::unique_ptr<open_file> file, uint16_t& handle);

dos_error close_handle(uint16_t handle);
// Whether a handle holds `file`.
bool file_is_open(const file_identity& file);
// The transfers refuse what the handle was not opened for (error 5); otherwise they are the
// open file's own.
dos_error read_handle(uint16_t handle, char* bytes, size_t count, size_t& done);
dos_error write_handle(uint16_t handle, const char* bytes, size_t count, size_t& done);
dos_error seek_handle(uint16_t handle, int64_t offset, int whence, uint32_t& position);
dos_error get_handle_stamp(uint16_t handle, dos_file_time& stamp);
dos_error set_handle_stamp(uint16_t handle, dos_file_time stamp);

// Closes every handle, as the end of a program does: a file of an image drive gets its entry
// (size, date, time, archive bit) written. The host's standard streams stay open.
void close_all_handles();

// Back to the table as the program started with it: every handle above 2 closed, 0 to 2 the
// host's standard streams as they are now.
void reset_handles();
// For tests that run a program many times in one process, such as the fuzz targets: the same,
// but with handles 0 to 2 on the descriptors given (-1 leaves one free) in place of the host's
// standard streams. The table owns those descriptors from then on and closes them.
void reset_handles(const int (&standard)[3]);

// Every handle's descriptor offset brought to its position, for an end of the program that
// closes no handle.
void settle_all_handles();
// Before the host itself writes to its descriptor `fd` (the console's output): the handles on
// that descriptor are served at its offset from then on, and what any handle has cached of
// the file is dropped.
void host_writes_to(int fd);
