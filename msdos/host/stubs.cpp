// Temporary: services not yet served.
#include "host/services.h"
#include <unistd.h>
#include <cstdlib>
// Ends the process at once: no atexit handlers and no static destructors run.
void service_exit(uint8_t status) { std::_Exit(status); }
void service_read_key_with_echo(dos_registers&) {}
void service_print_string(dos_registers&) {}
void service_set_transfer_address(dos_registers&) {}
// Refused with the registers left as they came, as the other unserved services that give an error
// code do.
dos_error service_create(dos_registers&) { return dos_invalid_function; }
dos_error service_open(dos_registers&) { return dos_invalid_function; }
dos_error service_close(dos_registers&) { return dos_invalid_function; }
dos_error service_read(dos_registers&) { return dos_invalid_function; }
dos_error service_write(dos_registers& r) {
    // The CX bytes at DS:DX; without a host address for them nothing is written.
    char* p = host_resolve(r.ds, r.dx, r.cx);
    if (!p) return dos_invalid_access;
    ssize_t n = ::write(r.bx, p, r.cx);
    // A failed host write counts as zero bytes written, with dos_ok; write_buffer in
    // text_stream.cpp takes a short count for a full disk.
    r.ax = n < 0 ? 0 : n;
    return dos_ok;
}
dos_error service_remove(dos_registers&) { return dos_invalid_function; }
dos_error service_seek(dos_registers&) { return dos_invalid_function; }
dos_error service_attributes(dos_registers&) { return dos_invalid_function; }
dos_error service_device_control(dos_registers&) { return dos_invalid_function; }
dos_error service_find_first(dos_registers&) { return dos_invalid_function; }
dos_error service_file_time(dos_registers&) { return dos_invalid_function; }
