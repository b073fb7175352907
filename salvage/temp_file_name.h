// Where the editor keeps the temp file of a lost file: "zor%x%04x.%03x" in the temp directory,
// from a checksum of the lost file's name and the serial and device numbers of its status.
#pragma once

#include <cstdint>

#include "data_segment.h"

// The sum of the trailing run of ASCII letters, digits and points of `name`, modulo 16.
unsigned name_checksum(const char* name);

// The full path of the temp file, NUL-terminated, in `path`.
void temp_file_name(const char* temp_directory, const char* lost_file, uint16_t serial_number,
                    uint16_t device_number, dos_buffer<100>& path);
