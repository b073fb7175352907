// Runs of a scenario under strace: traced, or with every call by which the host's MS-DOS changes
// the files of its drives listed, or the program killed with SIGKILL on entering one of them,
// before that change reaches the disk, as a crash would stop it.
#pragma once

#include <string>
#include <vector>

#include "scenario.h"

// Where strace is, "" when it is not installed.
std::string strace_program();

// The run as it is, with strace's trace of it (`options` say of what, as -e trace=... does).
outcome run_traced(const scenario& s, const std::string& options, std::string& trace);

// The calls by which the host changes the scenario's drives, in strace's syntax, for each kind
// of drive it has: on a raw image pwrite64, written in place; on a container the copies of the
// whole file (sendfile), into LibDsk's memory and into the new file, which is then named
// (linkat) and renamed over the old one (rename, renameat, renameat2), and write, by which the
// program's own output comes between; on a folder the writes to its files (write, pwrite64),
// their emptying (ftruncate), attributes (fsetxattr, fchmod) and times (utimensat), the deletes
// (unlink, unlinkat), renames and new folders (mkdirat). A file is created empty, so what its
// creation changes is seen at the next of these calls.
std::string drive_change_calls(const scenario& s);

// One of those calls in a run: the call, and which of its calls it is (from 1), as strace
// counts them for an injection, each call apart.
struct drive_change {
    std::string call;
    int occurrence;
};

// The run as it is; `changes` are its calls of drive_change_calls, in the order it made them.
outcome run_listing_changes(const scenario& s, std::vector<drive_change>& changes);

// The run killed on entering that change.
outcome run_killed_at(const scenario& s, const drive_change& at);
