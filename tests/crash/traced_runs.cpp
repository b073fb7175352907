/*
 * Runs a scenario with strace wrapped around the program and turns the trace into points at which
 * a later run can be killed. run_listing_changes traces the calls that drive_change_calls picks
 * for the scenario's drives and numbers them; run_killed_at takes one of those numbered calls and
 * has strace kill a new run there. Both go through run_traced, so the numbers hold only while the
 * scenario makes the same calls in each run.
 */
#include "traced_runs.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

#include "drives.h"
#include "host_runner.h"

namespace fs = std::filesystem;

std::string strace_program() {
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    // With <= the last folder is searched too: its end is the string's size, and the next start
    // lies one past that.
    for (size_t at = 0; at <= folders.size();) {
        size_t end = std::min(folders.find(':', at), folders.size());
        fs::path candidate = fs::path(folders.substr(at, end - at)) / "strace";
        // An empty or relative PATH entry gives a candidate without a root directory and is passed
        // over.
        if (!candidate.has_root_directory() || access(candidate.c_str(), X_OK) != 0) {
            at = end + 1;
            continue;
        }
        return candidate.string();
    }
    return "";
}

// strace as the host runner's wrapper keeps the program's standard error and exit status its
// own; its trace goes to a file of its own.
outcome run_traced(const scenario& s, const std::string& options, std::string& trace) {
    std::string strace = strace_program();
    if (strace.empty())
        throw std::runtime_error("strace is not installed");
    scratch_folder scratch;
    fs::path trace_file = scratch.path() / "trace";
    std::string wrapper = strace + " -o " + trace_file.string() + " " + options;
    // The setting is process-wide, so it stands only around this one run.
    setenv("E2E_WRAPPER", wrapper.c_str(), 1);
    outcome got = run_on_host(s, scratch.path());
    unsetenv("E2E_WRAPPER");
    trace = read_bytes(trace_file);
    return got;
}

std::string drive_change_calls(const scenario& s) {
    // A set names a call once however many drives need it.
    std::set<std::string> calls;
    for (char drive : s.drives) {
        drive_kind kind = kind_of_drive(s, drive);
        if (kind == drive_kind::image || kind == drive_kind::rainbow)
            calls.insert("pwrite64");
        else if (is_container(kind))
            calls.insert({"sendfile", "linkat", "rename", "renameat", "renameat2", "write"});
        else
            calls.insert({"write", "pwrite64", "ftruncate", "fsetxattr", "fchmod", "utimensat",
                          "unlink", "unlinkat", "rename", "renameat", "renameat2", "mkdirat"});
    }
    std::string list;
    for (const std::string& call : calls)
        list += (list.empty() ? "" : ",") + call;
    return list;
}

outcome run_listing_changes(const scenario& s, std::vector<drive_change>& changes) {
    std::string trace;
    outcome got = run_traced(s, "-e trace=" + drive_change_calls(s), trace);
    changes.clear();
    std::map<std::string, int> made;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        size_t name_end = line.find('(');
        if (line.starts_with("+++") || line.starts_with("---") || name_end == std::string::npos)
            continue;
        std::string call = line.substr(0, name_end);
        // Counts from 1 for each call name: write, rename, write become write 1, rename 1, write
        // 2, as when= counts them.
        changes.push_back({call, ++made[call]});
    }
    return got;
}

outcome run_killed_at(const scenario& s, const drive_change& at) {
    std::string trace;
    // strace injects only into calls it traces.
    return run_traced(s,
                      "-e trace=" + at.call + " -e inject=" + at.call +
                          ":signal=SIGKILL:when=" + std::to_string(at.occurrence),
                      trace);
}
