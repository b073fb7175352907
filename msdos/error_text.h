#pragma once

#include "dos_error.h"

// The message a DOS C runtime's perror gives for an error ("No such file or directory").
const char* error_text(dos_error error);

// The errors whose message is "No such file or directory": the name leads to nothing.
bool is_no_such_file(dos_error error);
