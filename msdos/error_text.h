#pragma once

#include "dos_error.h"

// The message a DOS C runtime's perror gives for an error ("No such file or directory").
const char* error_text(dos_error error);
