// File status as a DOS C runtime gives it. MS-DOS has no serial numbers, so every file has
// serial number 0; the device number is the drive number (A = 0).
#pragma once

#include <cstdint>

#include "dos_error.h"

struct file_status {
    uint16_t serial_number;
    uint16_t device_number;
    // The DOS date and time stamp as one number, date << 16 | time: its fields run from the
    // year down to the 2 seconds, so a later stamp is a larger number for every date MS-DOS
    // can store (1980 to 2107).
    uint32_t modified;
};

// The status of the file or directory `name`, a NUL-terminated name in the data segment.
dos_error status_by_name(const char* name, file_status& status);
dos_error status_by_handle(uint16_t handle, file_status& status);
// Whether the handle is a character device (the console, NUL) rather than a file: isatty.
bool is_character_device(uint16_t handle);
// "." on MS-DOS: serial number 0 on the current drive.
file_status status_of_current_directory();
