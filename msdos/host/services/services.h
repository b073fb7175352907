// The host's MS-DOS services, one per interrupt 21h function (or subfunction) and one per other
// interrupt, listed with what they take in service_table.h. Each takes the request's registers
// and sets the result registers; one that can fail gives an MS-DOS error code (for interrupt
// 25h the disk status word of absolute_read.cpp), which the dispatcher turns into the carry
// flag and AX, and one that cannot gives dos_ok.
#pragma once

#include "host/host_dos.h"

// The process: its end, the version and the disk transfer area.
dos_error service_terminate(dos_registers& r);
dos_error service_exit_with_code(dos_registers& r);
dos_error service_get_version(dos_registers& r);
dos_error service_set_transfer_address(dos_registers& r);
// Ends the program with `status` as function 4Ch does, whatever ends it: every handle closed and
// the drives written back.
[[noreturn]] void service_exit(uint8_t status);
// Where no service is half done: when an ending signal has come (ending_signals.h), ends the
// program by it, the drives written back first.
void end_if_signalled();
// Ends the program as a kill by `signal` would for what is open, which is neither closed nor
// completed, while the drives keep every change made to them.
[[noreturn]] void end_by(int signal);

// The console.
dos_error service_read_key_with_echo(dos_registers& r);
dos_error service_print_string(dos_registers& r);
dos_error service_get_device_information(dos_registers& r);

// Files.
dos_error service_create(dos_registers& r);
dos_error service_create_new(dos_registers& r);
dos_error service_open(dos_registers& r);
dos_error service_close(dos_registers& r);
dos_error service_read(dos_registers& r);
dos_error service_write(dos_registers& r);
dos_error service_remove(dos_registers& r);
dos_error service_seek(dos_registers& r);

// Attributes and times.
dos_error service_attributes(dos_registers& r);
dos_error service_file_time(dos_registers& r);

// Directories and drives.
dos_error service_get_current_drive(dos_registers& r);
dos_error service_get_current_directory(dos_registers& r);

// What a disk tool reads: the drive parameter block (function 32h) and logical sectors
// (interrupt 25h).
dos_error service_get_drive_parameters(dos_registers& r);
dos_error service_absolute_read(dos_registers& r);
dos_error service_get_extended_drive_parameters(dos_registers& r);
dos_error service_extended_absolute_read(dos_registers& r);

// Finding files.
dos_error service_find_first(dos_registers& r);
dos_error service_find_next(dos_registers& r);
