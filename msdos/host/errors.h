// Host failures as MS-DOS reports them, and the host's own refusal to run a program.
#pragma once

#include <string>

#include "dos_error.h"

// The MS-DOS error code for a host errno value.
dos_error dos_error_from_errno(int error);

// The code for the host call that has just failed.
dos_error last_host_error();

// The code for a sync that has just failed, when what the program was told was written did not
// reach the disk: a full disk (39) or a write fault (29) where the host says so, as the
// program must hear what happened to its data.
dos_error last_sync_error();

// Whether a host errno value says that the disk is full, which MS-DOS shows only as a write
// of fewer bytes than asked.
bool is_disk_full(int error);

// Names a problem that the run goes on with on one line of standard error.
void report_problem(const std::string& problem);

// Stops the process before the program starts, naming the problem on one line of standard
// error, with exit status 2.
[[noreturn]] void refuse_to_start(const std::string& problem);
