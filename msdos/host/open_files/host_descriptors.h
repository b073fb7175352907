// Which kind of open file a host descriptor makes: a device, a host file, or for standard
// input a pipe.
#pragma once

#include <memory>

#include "host/open_files/open_file.h"

// The file of drive `drive` (0 for A) that a folder drive opened as `fd`: a character device
// is a device, anything else a host file. Takes `fd` over.
std::unique_ptr<open_file> file_on_descriptor(int fd, bool readable, bool writable, uint8_t drive);

// The same for a file that a folder drive opened, or created in the folder open as
// `created_in` (taken over; -1 for none): a host file is made durable when it is closed.
std::unique_ptr<open_file> file_of_folder_drive(int fd, bool readable, bool writable, uint8_t drive,
                                                int created_in = -1);

// Handle `handle` of a program that starts with it on the host descriptor `fd`, with the
// access that the descriptor was opened with; nullptr when `fd` is not open (a free handle).
// Standard input from a pipe or socket is a pipe. Takes `fd` over.
std::unique_ptr<open_file> standard_stream(uint16_t handle, int fd);
