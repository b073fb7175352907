// Runs of a scenario under strace: traced, or with every write of the host's MS-DOS to its
// images (image_write_calls) counted, or the program killed with SIGKILL on entering the K-th,
// before that write reaches the image, as a crash would stop it.
#pragma once

#include <string>

#include "scenario.h"

// Where strace is, "" when it is not installed.
std::string strace_program();

// The run as it is, with strace's trace of it (`options` say of what, as -e trace=... does).
outcome run_traced(const scenario& s, const std::string& options, std::string& trace);

// The calls by which the host writes the scenario's images: pwrite64 for raw images, written in
// place; write for containers, written anew once the program has ended into a new file, which
// is then named (linkat) and renamed over the old one (rename, renameat, renameat2).
std::string image_write_calls(const scenario& s);

// The run as it is; `writes` is the number of its calls of `calls` (strace's syntax, those of
// image_write_calls by default).
outcome run_counting_writes(const scenario& s, int& writes, const std::string& calls = "");

// The run killed at its `k`-th call (from 1) of each of `calls`, image_write_calls by default.
outcome run_killed_at_write(const scenario& s, int k, const std::string& calls = "");
