#include "program.h"
#include "text_stream.h"
int program_main(int, char** argv) {
    put_string(console_error(), "usage: ");
    put_string(console_error(), argv[0]);
    put_string(console_error(), " [-d tmpdir] lostfile...\n");
    return 0;
}
