// Runs of a scenario under strace: traced, or with every write of the host's MS-DOS to its
// images (pwrite64, the one call that writes them) counted, or the program killed with SIGKILL
// on entering the K-th, before that write reaches the image, as a crash would stop it.
#pragma once

#include <string>

#include "scenario.h"

// Where strace is, "" when it is not installed.
std::string strace_program();

// The run as it is, with strace's trace of it (`options` say of what, as -e trace=... does).
outcome run_traced(const scenario& s, const std::string& options, std::string& trace);

// The run as it is; `writes` is the number of its image writes.
outcome run_counting_writes(const scenario& s, int& writes);

// The run killed at its `k`-th image write (from 1).
outcome run_killed_at_write(const scenario& s, int k);
