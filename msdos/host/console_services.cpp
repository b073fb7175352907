// Functions 01h, 09h, 44h and the two ways to end a program: 00h and 4Ch.
#include <cerrno>
#include <termios.h>
#include <unistd.h>

#include "dos_calls.h"
#include "host/handles.h"
#include "host/posix_files.h"
#include "host/services.h"

namespace {

constexpr uint8_t end_of_input = 0x1A; // Ctrl-Z

// What cannot be written to the host's standard output is lost, as on a console.
void write_console(const char* bytes, size_t count) {
    write_all(1, bytes, count);
}

// One key from the terminal, without waiting for Enter and without the terminal's own echo;
// Enter reads as carriage return, as on MS-DOS. The terminal is set back at once.
int read_terminal_key(int fd) {
    struct termios saved;
    if (tcgetattr(fd, &saved) != 0)
        return -1;
    struct termios raw = saved;
    raw.c_lflag &= ~tcflag_t{ICANON | ECHO};
    raw.c_iflag &= ~tcflag_t{ICRNL};
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(fd, TCSANOW, &raw) != 0)
        return -1;
    unsigned char key = 0;
    ssize_t n;
    do
        n = read(fd, &key, 1);
    while (n < 0 && errno == EINTR);
    tcsetattr(fd, TCSANOW, &saved);
    return n == 1 ? key : -1;
}

// Anything but a terminal is read through handle 0, so that a pipe's copy keeps every byte.
int read_input_byte() {
    char byte = 0;
    size_t done = 0;
    if (read_handle(standard_input, &byte, 1, done) != dos_ok || done == 0)
        return -1;
    return static_cast<unsigned char>(byte);
}

} // namespace

void service_exit(uint8_t status) {
    _exit(status);
}

// The key goes to AL; at the end of input AL is Ctrl-Z, which is not echoed.
void service_read_key_with_echo(dos_registers& r) {
    open_file* input = file_of_handle(standard_input);
    int key = input != nullptr && input->device && isatty(input->fd) ? read_terminal_key(input->fd)
                                                                     : read_input_byte();
    if (key < 0) {
        key = end_of_input;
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
    r.dx = file->device ? device_info_character_device : uint16_t{file->drive};
    return dos_ok;
}
