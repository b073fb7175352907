// Runs programs of the DOS build in DOSBox: many runs in each DOSBox start, each on drives of
// its own, laid out and read back as the host runner does.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "scenario.h"

// The .COM files by program name ("salvage": .../SALVAGE.COM), runcase.com, and the DOSBox to
// run them with: a program looked up on PATH, or a path.
struct dos_build {
    std::map<std::string, std::filesystem::path> programs;
    std::filesystem::path runcase;
    std::string dosbox;
};

// One run: the scenario's drives, files, version, environment and standard input, with the
// command tail that the program finds in its program segment prefix. `problem` says why the
// scenario cannot be run by the DOS build at all. `disks` are diskette images mounted as
// further drives just as they are, neither laid out nor read back: a disk a test made itself.
struct dosbox_case {
    scenario s;
    std::string command_tail;
    std::string problem;
    std::map<char, std::filesystem::path> disks{};
};

// The run of a scenario, with the command tail that COMMAND.COM builds from its arguments.
dosbox_case dosbox_case_of(const scenario& s);

// What DOSBox gave for one run; `problem` says why there is no outcome, when there is none.
struct dos_run {
    outcome result;
    std::string problem;
};

// Runs every case under `scratch` in a few DOSBox starts, several at once, and gives the
// runs in the order of `cases`.
std::vector<dos_run> run_in_dosbox(const std::vector<dosbox_case>& cases, const dos_build& build,
                                   const std::filesystem::path& scratch);

// Argument 0 as the DOS build's start-up gives it: the path by which runcase started the
// program under MS-DOS 3 and later, its name in upper case (no extension) before.
std::string dos_argument_0(const scenario& s, const dos_build& build);
