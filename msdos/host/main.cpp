// A program's process on the host: the settings, one run, and the exit with its status.
#include <string>

#include "host/host_dos.h"
#include "host/services.h"
#include "host/start.h"

extern char** environ;

int main(int argc, char** argv) {
    std::string problem;
    if (!load_settings(settings(), problem))
        refuse_to_start(problem);
    int status = run_program_once(argc, argv, environ);
    service_exit(static_cast<uint8_t>(status));
}
