// The handle table: at most 20 handles, 0 to 2 the host's standard streams at start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "dos_calls.h"
#include "dos_error.h"
#include "fat/fat_file.h"
#include "host/names.h"
#include "host/read_cache.h"

constexpr uint16_t handle_limit = 20;

// A handle holds a host descriptor (a file of a folder drive, a device, a standard stream, a
// pipe) or a file of an image drive; neither while it is free.
struct open_file {
    int fd = -1; // the host descriptor, or -1
    std::unique_ptr<fat::file> image;
    bool readable = false;
    bool writable = false;
    bool device = false; // a character device: a terminal, /dev/null
    uint8_t drive = 0;   // for a file, 0 for A
    // Standard input from a pipe: `fd` is the pipe, and every byte read from it is kept in the
    // unnamed host file `copy` (-1 before the first use), which the handle is served from.
    bool piped = false;
    int copy = -1;
    // A regular host file that the handle reads is served at `position`, noted by the host,
    // with positioned reads through `cache`. The descriptor's own offset is brought to the
    // position (it is `settled`) wherever it can be seen: before a write, a positioning from
    // the current position or the end, a close, and at the end of the program, since a
    // standard stream's offset is shared with whoever started the program.
    bool positioned = false;
    bool settled = true;
    int64_t position = 0;
    uint64_t host_device = 0; // the host file, which other handles may hold too
    uint64_t host_inode = 0;
    read_cache cache;

    bool in_use() const { return fd >= 0 || image != nullptr; }
};

// The open file behind `handle`, or nullptr when the handle is not open.
open_file* file_of_handle(uint16_t handle);

// Gives `file` the lowest free handle. The table owns the file from then on, and closes it
// when there is no free handle (error 4).
dos_error add_handle(open_file file, uint16_t& handle);

// A handle on a device. NUL reads as empty and takes every write. CON is the console: what
// the program's standard input is when opened for reading only, else what its standard output
// is.
dos_error open_device(dos_device device, bool readable, bool writable, uint16_t& handle);

dos_error close_handle(uint16_t handle);
// Reads up to `count` bytes; fewer only at the end, or a line at a time from a terminal.
dos_error read_handle(uint16_t handle, char* bytes, size_t count, size_t& done);
// Writes `count` bytes; fewer when the disk is full. Writing no bytes to a file makes the
// current position its end.
dos_error write_handle(uint16_t handle, const char* bytes, size_t count, size_t& done);
// Moves to `offset` from the start, the current position or the end (SEEK_SET, SEEK_CUR,
// SEEK_END) and gives the new position.
dos_error seek_handle(uint16_t handle, int64_t offset, int whence, uint32_t& position);
// The date and time of the handle's file: the host's modification time, or the image entry's.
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
