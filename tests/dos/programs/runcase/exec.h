// Loading and running a program as a child with function 4B00h.
#pragma once

#include <cstdint>

#include "dos_calls.h"

// Runs `program` with `command_tail` (at most 126 characters) and exactly the environment
// variables given, on the handles that this program holds. Gives the child's return code
// word (function 4Dh: the exit status in the low byte, how it ended in the high byte), or
// the error of the memory resize or of the loading.
dos_result run_program(const char* program, const char* command_tail, const char* const* variables,
                       int variable_count);
