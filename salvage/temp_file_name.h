// Where the editor keeps the temp file of a lost file: "zor%x%04x.%03x" in the temp directory,
// from a checksum of the lost file's name and the serial and device numbers of its status.
#pragma once

#include <cstdint>

#include "data_segment.h"

// The sum of the trailing run of ASCII letters, digits and points of `name`, modulo 16.
unsigned name_checksum(const char* name);

// The full path of a temp file: the temp directory, a backslash and a 12-character name fit
// easily.
using temp_path_buffer = dos_buffer<100>;

// `name` in the temp directory, NUL-terminated, in `path`: the directory, a backslash unless
// it is empty or ends in a colon, slash or backslash, and the name.
void temp_directory_path(const char* temp_directory, const char* name, temp_path_buffer& path);

// The full path of the temp file, NUL-terminated, in `path`.
void temp_file_name(const char* temp_directory, const char* lost_file, uint16_t serial_number,
                    uint16_t device_number, temp_path_buffer& path);
