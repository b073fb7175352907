// A program's process on the host: the settings, one run, and the exit with its status.
#include <csignal>
#include <string>

#include "host/ending_signals.h"
#include "host/errors.h"
#include "host/help_and_version.h"
#include "host/host_dos.h"
#include "host/services/services.h"
#include "host/start.h"

extern char** environ;

int main(int argc, char** argv) {
    open_closed_standard_streams();
    answer_help_or_version(argc, argv);
    // A reader that goes away is a failed write, as MS-DOS would report a device that takes
    // no more; the program reports it and ends as it always does.
    std::signal(SIGPIPE, SIG_IGN);
    // A write past the limit on a file's size (ulimit -f) fails as one on a full disk does.
    std::signal(SIGXFSZ, SIG_IGN);
    // Before a drive is mapped: LibDsk's process, which a container's drive starts, keeps these
    // handlers, and so lives through a Ctrl-C at the terminal to write the container back.
    take_ending_signals();
    std::string problem;
    if (!load_settings(settings(), problem))
        refuse_to_start(problem);
    int status = run_program_once(argc, argv, environ);
    service_exit(static_cast<uint8_t>(status));
}
