// startprobe: writes what the start-up code handed over, one item a line: the number of
// arguments, each argument in brackets, and each string of the environment.
#include "program.h"
#include "text_stream.h"

int program_main(int argc, char** argv) {
    text_stream& out = console_output();
    put_string(out, "argc ");
    put_decimal(out, static_cast<uint32_t>(argc));
    put_string(out, "\n");
    for (int i = 0; i < argc; ++i) {
        put_string(out, "[");
        put_string(out, argv[i]);
        put_string(out, "]\n");
    }
    if (argv[argc] != nullptr)
        put_string(out, "no null pointer behind the arguments\n");
    for (const char* entry = program_environment; *entry != '\0';) {
        put_string(out, "env ");
        put_string(out, entry);
        put_string(out, "\n");
        while (*entry != '\0')
            ++entry;
        ++entry;
    }
    return 7;
}
