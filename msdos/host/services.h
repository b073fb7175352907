// The host's MS-DOS services, one per interrupt 21h function. Those that can fail take the
// request's registers, set the result registers and give an MS-DOS error code; the dispatcher
// turns a code into the carry flag and AX.
#pragma once

#include "host/host_dos.h"

[[noreturn]] void service_exit(uint8_t status);
// Where no service is half done: when an ending signal has come (ending_signals.h), ends the
// program by it, the drives written back first.
void end_if_signalled();
void service_read_key_with_echo(dos_registers& r);
void service_print_string(dos_registers& r);
void service_set_transfer_address(dos_registers& r);

dos_error service_create(dos_registers& r);
dos_error service_open(dos_registers& r);
dos_error service_close(dos_registers& r);
dos_error service_read(dos_registers& r);
dos_error service_write(dos_registers& r);
dos_error service_remove(dos_registers& r);
dos_error service_seek(dos_registers& r);
dos_error service_attributes(dos_registers& r);
dos_error service_device_control(dos_registers& r);
dos_error service_get_current_directory(dos_registers& r);
dos_error service_find_first(dos_registers& r);
dos_error service_find_next(dos_registers& r);
dos_error service_file_time(dos_registers& r);
