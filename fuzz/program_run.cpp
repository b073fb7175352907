#include "program_run.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "host/start.h"
#include "scratch.h"

namespace {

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

// The strings as a list of pointers, ended by a null one.
std::vector<const char*> pointers_to(const std::vector<std::string>& strings) {
    std::vector<const char*> list;
    for (const std::string& s : strings)
        list.push_back(s.c_str());
    list.push_back(nullptr);
    return list;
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
    // end of the run; ours stay open for reading what came out.
    const int standard[3] = {in, dup(out), dup(err)};
    if (standard[1] < 0 || standard[2] < 0)
        give_up("dup");
    std::vector<const char*> argv = pointers_to(arguments);
    std::vector<const char*> env = pointers_to(environment);
    run.status =
        run_program_once(static_cast<int>(arguments.size()), argv.data(), env.data(), standard);

    run.output = whole_file(out);
    run.error = whole_file(err);
    close(out);
    close(err);
    run.ran = true;
    return run;
}
