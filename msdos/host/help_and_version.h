// What a Linux user asks of any program before anything else: `--help` (or `-h`) and
// `--version` as the first argument are answered by the host on standard output, with exit
// status 0, before the program starts and before the settings are read; every other command
// line is the program's. The DOS build has no such answers: MS-DOS programs take `/?`, if
// anything, and these two never reach the disk.
#pragma once

// What a program says of itself: each program on the host defines it (its host_help.cpp).
struct program_help {
    const char* name;  // "salvage"
    const char* usage; // usage lines and what the program does, each line ended by '\n'
};
extern const program_help host_program_help;

// Answers the first argument when it asks for help or the version, and then ends the
// process; gives back for every other command line.
void answer_help_or_version(int argc, const char* const* argv);
