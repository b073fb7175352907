// Start-up of a program on the host: the arguments placed in the data segment as MS-DOS
// places the command tail, the environment, and a fresh handle table and console.
#include "host/start.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>

#include "data_segment.h"
#include "host/errors.h"
#include "host/handles.h"
#include "host/host_dos.h"
#include "host/machine.h"
#include "program.h"
#include "text_stream.h"

namespace {

DOS_DATA dos_buffer<8192> argument_area;
constexpr int max_arguments = 512;
char* argument_list[max_arguments + 1];
std::string environment_block;

void place_arguments(int argc, const char* const* argv) {
    if (argc > max_arguments)
        refuse_to_start("too many arguments");
    size_t used = 0;
    for (int i = 0; i < argc; ++i) {
        size_t length = std::strlen(argv[i]) + 1;
        if (length > argument_area.size - used)
            refuse_to_start("the arguments do not fit the data segment");
        std::memcpy(argument_area.bytes + used, argv[i], length);
        argument_list[i] = argument_area.bytes + used;
        used += length;
    }
    argument_list[argc] = nullptr;
}

void place_environment(const char* const* environment) {
    environment_block.clear();
    for (const char* const* entry = environment; *entry != nullptr; ++entry) {
        environment_block += *entry;
        environment_block += '\0';
    }
    environment_block += '\0';
    program_environment = environment_block.data();
}

// What a run took that the next one would not reuse: the environment block (a long one stays
// allocated otherwise) and every open handle, with a pipe's copy.
void release_run() {
    close_all_handles();
    program_environment = "\0";
    std::string().swap(environment_block);
}

} // namespace

// In order, so that each is the lowest free descriptor when it is opened.
void open_closed_standard_streams() {
    for (int fd = 0; fd < 3; ++fd)
        if (fcntl(fd, F_GETFD) < 0 && errno == EBADF &&
            open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY) != fd)
            refuse_to_start("descriptor " + std::to_string(fd) +
                            " is closed and /dev/null cannot be opened there");
}

int run_program_once(int argc, const char* const* argv, const char* const* environment,
                     const int* standard) {
    machine().reset(standard);
    place_arguments(argc, argv);
    place_environment(environment);
    int status = program_main(argc, argument_list);
    flush(console_output());
    release_run();
    return status;
}
