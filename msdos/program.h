// What the start-up code hands a program, and what it calls.
#pragma once

// The program itself. The start-up code places every argument in the data segment, so an
// argument can be passed to MS-DOS as a name; argv[0] is the program's name. The returned
// status ends the program through function 4Ch, after standard output is flushed.
int program_main(int argc, char** argv);

// The environment as MS-DOS lays it out: NAME=value strings, each ended by a NUL, and an empty
// string behind the last. Set by the start-up code before program_main runs.
extern const char* program_environment;

// The value of the variable `name` (matched exactly), or nullptr when it is not defined.
const char* environment_value(const char* name);
