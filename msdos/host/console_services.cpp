// Functions 01h, 09h, 44h and the ways a program ends: 00h, 4Ch, Ctrl-C read as a key, and a
// signal from outside.
#include <csignal>
#include <unistd.h>

#include "dos_calls.h"
#include "host/drives/drive.h"
#include "host/ending_signals.h"
#include "host/handles.h"
#include "host/posix_files.h"
#include "host/services.h"

namespace {

constexpr uint8_t end_of_input = 0x1A; // Ctrl-Z
constexpr uint8_t break_key = 0x03;    // Ctrl-C

// What cannot be written to the host's standard output is lost, as on a console.
void write_console(const char* bytes, size_t count) {
    host_writes_to(1);
    write_fully(1, bytes, count);
}

// Ends the program as a kill by `signal` would for what is open, which is neither closed nor
// completed, while the drives keep every change made to them: a container is written back as at
// the program's end.
[[noreturn]] void end_by(int signal) {
    settle_all_handles();
    write_back_drives();
    die_of(signal);
}

// MS-DOS ends a program that has no Ctrl-C handler of its own when it reads Ctrl-C from the
// console. The host ends it as Linux ends a program interrupted from the keyboard, by SIGINT,
// so that whoever started it sees it was interrupted.
[[noreturn]] void end_on_break() {
    write_console("^C\r\n", 4);
    end_by(SIGINT);
}

} // namespace

void end_if_signalled() {
    if (int signal = ending_signal(); signal != 0)
        end_by(signal);
}

// A file of an image drive is complete only once closed: its entry gets its size then; a
// container image is rewritten only then. One that cannot be ends the run with status 2. A
// signal that came meanwhile ends it once the drives are written.
void service_exit(uint8_t status) {
    close_all_handles();
    bool written = write_back_drives();
    if (int signal = ending_signal(); signal != 0)
        die_of(signal);
    _exit(written ? status : 2);
}

// The key goes to AL; at the end of input AL is Ctrl-Z, which is not echoed.
void service_read_key_with_echo(dos_registers& r) {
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
}

void service_print_string(dos_registers& r) {
    size_t length = 0;
    const char* text = request_string(r, '$', length);
    write_console(text, length);
}

// AL = 0: the device information word in DX, bit 7 for a character device, else the drive
// number of the file. Setting it, or anything else, is not served.
dos_error service_device_control(dos_registers& r) {
    if (low_byte(r.ax) != 0)
        return dos_invalid_function;
    open_file* file = file_of_handle(r.bx);
    if (file == nullptr)
        return dos_invalid_handle;
    r.dx = file->device_information();
    return dos_ok;
}
