// Start-up of a program on the host: the settings, the arguments placed in the data segment
// as MS-DOS places the command tail, the environment, and the exit.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "data_segment.h"
#include "host/host_dos.h"
#include "host/services.h"
#include "program.h"
#include "text_stream.h"

extern char** environ;

namespace {

DOS_DATA dos_buffer<8192> argument_area;
constexpr int max_arguments = 512;
char* argument_list[max_arguments + 1];
std::string environment_block;

[[noreturn]] void refuse(const std::string& problem) {
    std::fprintf(stderr, "msdos: %s\n", problem.c_str());
    std::fflush(stderr);
    std::_Exit(2);
}

void place_arguments(int argc, char** argv) {
    if (argc > max_arguments)
        refuse("too many arguments");
    size_t used = 0;
    for (int i = 0; i < argc; ++i) {
        size_t length = std::strlen(argv[i]) + 1;
        if (length > argument_area.size - used)
            refuse("the arguments do not fit the data segment");
        std::memcpy(argument_area.bytes + used, argv[i], length);
        argument_list[i] = argument_area.bytes + used;
        used += length;
    }
    argument_list[argc] = nullptr;
}

void place_environment() {
    for (char** entry = environ; *entry != nullptr; ++entry) {
        environment_block += *entry;
        environment_block += '\0';
    }
    environment_block += '\0';
    program_environment = environment_block.data();
}

} // namespace

int main(int argc, char** argv) {
    // A reader that goes away is a failed write, as MS-DOS would report a device that takes
    // no more; the program reports it and ends as it always does.
    std::signal(SIGPIPE, SIG_IGN);
    std::string problem;
    if (!load_settings(settings(), problem))
        refuse(problem);
    place_arguments(argc, argv);
    place_environment();
    int status = program_main(argc, argument_list);
    flush(console_output());
    service_exit(static_cast<uint8_t>(status));
}
