// Functions 01h, 09h and 44h: the console's keys and text, and what a handle is.
#include <csignal>

#include "dos_calls.h"
#include "host/handles.h"
#include "host/posix_files.h"
#include "host/services/services.h"

namespace {

constexpr uint8_t end_of_input = 0x1A; // Ctrl-Z
constexpr uint8_t break_key = 0x03;    // Ctrl-C

// What cannot be written to the host's standard output is lost, as on a console.
void write_console(const char* bytes, size_t count) {
    host_writes_to(1);
    write_fully(1, bytes, count);
}

// MS-DOS ends a program that has no Ctrl-C handler of its own when it reads Ctrl-C from the
// console. The host ends it as Linux ends a program interrupted from the keyboard, by SIGINT,
// so that whoever started it sees it was interrupted.
[[noreturn]] void end_on_break() {
    write_console("^C\r\n", 4);
    end_by(SIGINT);
}

} // namespace

// The key goes to AL; at the end of input AL is Ctrl-Z, which is not echoed.
dos_error service_read_key_with_echo(dos_registers& r) {
    // Read as any read of handle 0 is, so that a pipe positioned later still gives every key.
    open_file* input = file_of_handle(standard_input);
    int key = input != nullptr ? input->read_key() : -1;
    if (key < 0) {
        key = end_of_input;
    } else if (key == break_key) {
        end_on_break();
    } else {
        char echo = static_cast<char>(key);
        write_console(&echo, 1);
    }
    r.ax = make_word(high_byte(r.ax), static_cast<uint8_t>(key));
    return dos_ok;
}

dos_error service_print_string(dos_registers& r) {
    size_t length = 0;
    const char* text = request_string(r, '$', length);
    write_console(text, length);
    return dos_ok;
}

// Function 4400h: the device information word in DX, bit 7 for a character device, else the
// drive number of the file. Setting it, or any other subfunction, is not served.
dos_error service_get_device_information(dos_registers& r) {
    open_file* file = file_of_handle(r.bx);
    if (file == nullptr)
        return dos_invalid_handle;
    r.dx = file->device_information();
    return dos_ok;
}
