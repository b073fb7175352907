// A program that only tells what the host's start-up gave it: "version drive:" and a line end.
#include "dos_calls.h"
#include "host/help_and_version.h"
#include "program.h"
#include "text_stream.h"

const program_help host_program_help = {"host_start_probe", "usage: host_start_probe\n"};

int program_main(int, char**) {
    dos_version version = dos_get_version();
    text_stream& out = console_output();
    put_decimal(out, version.major);
    put_char(out, '.');
    if (version.minor < 10)
        put_char(out, '0');
    put_decimal(out, version.minor);
    put_char(out, ' ');
    put_char(out, static_cast<char>('A' + dos_get_current_drive()));
    put_string(out, ":\n");
    return 3;
}
