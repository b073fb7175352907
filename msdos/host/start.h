// Start-up of a program on the host: once per process from main, or many times in one process
// by a test that runs it as often as it likes (the fuzz targets), each run starting from the
// state that a fresh process would have.
#pragma once

#include <string>

// Descriptors 0, 1 and 2 that are closed when the process starts are opened on /dev/null, as
// careful Unix programs do: else the first file that the host opens would take the number, and
// be served as a standard handle (a temp file read for the answers to a question).
void open_closed_standard_streams();

// Runs program_main once: the machine state reset (machine.h), with handles 0 to 2 on the
// three descriptors `standard` gives (-1 leaves a handle free; the table owns them from then
// on) or, when it is null, on the host's own standard streams; the arguments (the program's
// name first) in the data segment, as MS-DOS places the command tail, and the environment
// ("NAME=value" each) laid out as MS-DOS lays it out. Standard output is flushed at the end;
// then every handle is closed and what the run took is given back. The settings are the
// caller's to load. Gives the status that program_main returned.
int run_program_once(int argc, const char* const* argv, const char* const* environment,
                     const int* standard = nullptr);
