/*
 * Runs a scenario through the host runner with strace in front, and keeps the outcome apart from
 * the trace. run_traced does the work for the other two: it passes the strace command in
 * E2E_WRAPPER, which must be set before run_on_host and is taken away after it. Counting and
 * killing differ only in the options they give, so a write number found by one can be used in the
 * other.
 */
#include "traced_runs.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

#include "drives.h"
#include "host_runner.h"

namespace fs = std::filesystem;

std::string strace_program() {
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    // The bound is <= and a missing colon counts as the end, so the last folder is tried too.
    for (size_t at = 0; at <= folders.size();) {
        size_t end = std::min(folders.find(':', at), folders.size());
        fs::path candidate = fs::path(folders.substr(at, end - at)) / "strace";
        // Relative folders on PATH are passed over, so the result is an absolute path or "".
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
    setenv("E2E_WRAPPER", wrapper.c_str(), 1);
    outcome got = run_on_host(s, scratch.path());
    unsetenv("E2E_WRAPPER");
    trace = read_bytes(trace_file);
    return got;
}

std::string image_write_calls(const scenario& s) {
    return s.drives_as == drive_kind::rainbow_imd ? "write" : "pwrite64";
}

outcome run_counting_writes(const scenario& s, int& writes, const std::string& calls) {
    std::string traced = calls.empty() ? image_write_calls(s) : calls;
    std::string trace;
    outcome got = run_traced(s, "-e trace=" + traced, trace);
    writes = 0;
    std::istringstream lines(trace);
    // One line is one call, except for strace's notes such as "+++ exited with 0 +++" and "---
    // SIGCHLD ...", which are left out.
    for (std::string line; std::getline(lines, line);)
        writes += !line.empty() && !line.starts_with("+++") && !line.starts_with("---");
    return got;
}

outcome run_killed_at_write(const scenario& s, int k, const std::string& calls) {
    std::string traced = calls.empty() ? image_write_calls(s) : calls;
    std::string trace;
    // strace injects only into calls it traces.
    return run_traced(s,
                      "-e trace=" + traced + " -e inject=" + traced +
                          ":signal=SIGKILL:when=" + std::to_string(k),
                      trace);
}
