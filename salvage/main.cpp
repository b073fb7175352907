#include "program.h"
#include "text_stream.h"
int program_main(int, char**) { put_string(console_output(), "hello\n"); return 3; }
