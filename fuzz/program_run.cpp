#include "program_run.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "data_segment.h"
#include "host/handles.h"
#include "program.h"
#include "scratch.h"
#include "text_stream.h"

namespace {

// Where the arguments lie, as the start-up code places them: MS-DOS takes them as names.
DOS_DATA dos_buffer<4096> argument_area;
std::string environment_block;

int memory_file(const char* name) {
    int fd = memfd_create(name, MFD_CLOEXEC);
    if (fd < 0)
        give_up("memfd_create");
    return fd;
}

// A pipe that already holds all of `bytes`, its writing end closed; -1 when they do not fit.
int filled_pipe(const std::string& bytes) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        give_up("pipe2");
    int capacity = fcntl(ends[1], F_GETPIPE_SZ);
    if (capacity >= 0 && static_cast<size_t>(capacity) < bytes.size())
        capacity = fcntl(ends[1], F_SETPIPE_SZ, static_cast<int>(bytes.size()));
    bool fits = capacity >= 0 && static_cast<size_t>(capacity) >= bytes.size();
    if (fits)
        write_all(ends[1], bytes);
    close(ends[1]);
    if (!fits) {
        close(ends[0]);
        return -1;
    }
    return ends[0];
}

char** place_arguments(const std::vector<std::string>& arguments) {
    static char* list[64];
    if (arguments.size() >= sizeof list / sizeof list[0])
        give_up("too many arguments");
    size_t used = 0;
    for (size_t i = 0; i < arguments.size(); ++i) {
        size_t length = arguments[i].size() + 1;
        if (length > argument_area.size - used)
            give_up("the arguments do not fit the data segment");
        std::memcpy(argument_area.bytes + used, arguments[i].c_str(), length);
        list[i] = argument_area.bytes + used;
        used += length;
    }
    list[arguments.size()] = nullptr;
    return list;
}

void place_environment(const std::vector<std::string>& environment) {
    environment_block.clear();
    for (const std::string& entry : environment) {
        environment_block += entry;
        environment_block += '\0';
    }
    environment_block += '\0';
    program_environment = environment_block.data();
}

// The console streams as a program starts with them: empty, and no failure kept from the run
// before.
void fresh_console() {
    for (text_stream* stream : {&console_output(), &console_error()}) {
        stream->used = 0;
        stream->error = dos_ok;
    }
}

} // namespace

program_run run_program(const std::vector<std::string>& arguments,
                        const std::vector<std::string>& environment, const file_image& input,
                        input_kind kind) {
    program_run run;
    int in = -1;
    if (kind == input_kind::pipe) {
        // More than a pipe may hold (1 MiB unless raised) is not tried.
        if (input.size() > (1u << 20))
            return run;
        in = filled_pipe(input.flat());
        if (in < 0)
            return run;
    } else {
        in = memory_file("standard input");
        write_image(in, input);
    }
    int out = memory_file("standard output");
    int err = memory_file("standard error");

    // The table gets descriptors of its own, and closes them when the program does or at the
    // reset behind the run; ours stay open for reading what came out.
    const int standard[3] = {in, dup(out), dup(err)};
    if (standard[1] < 0 || standard[2] < 0)
        give_up("dup");
    reset_handles(standard);
    fresh_console();
    place_environment(environment);

    char** argv = place_arguments(arguments);
    run.status = program_main(static_cast<int>(arguments.size()), argv);
    flush(console_output());
    reset_handles();

    run.output = whole_file(out);
    run.error = whole_file(err);
    close(out);
    close(err);
    run.ran = true;
    return run;
}
