// Runs a scenario with the host build in a scratch folder.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "scenario.h"

// Waits for `child` for at most `seconds`, then kills it; false when it had to be killed,
// else true with its wait status.
bool wait_within(pid_t child, int seconds, int& status);

// In a child process: runs the program at `path` with `words` as its arguments (argument 0
// first) and `environment` as all of its environment; exits with 127 when it cannot.
[[noreturn]] void exec_words(const std::string& path, const std::vector<std::string>& words,
                             const std::vector<std::string>& environment);

// Starts the program at `path` in `folder`, its standard streams on /dev/null, as exec_words
// runs it; gives the child.
pid_t start_quietly(const std::filesystem::path& folder, const std::string& path,
                    const std::vector<std::string>& words,
                    const std::vector<std::string>& environment);

// The built program of that name ("salvage", "bootmender").
std::string host_program(const std::string& program);

// A scratch folder, made fresh and removed with the object.
class scratch_folder {
  public:
    scratch_folder();
    ~scratch_folder();
    scratch_folder(const scratch_folder&) = delete;
    scratch_folder& operator=(const scratch_folder&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// Lays out the drives under `scratch`, runs the program with the host's MS-DOS settings for
// them, and reads back its output, error output, status and the files.
outcome run_on_host(const scenario& s, const std::filesystem::path& scratch);

// What a test does to a run on a terminal once the terminal has shown `cue`: `act` is given the
// program's process and the terminal's far side, and gives false when it closed the far side
// (the terminal hung up), which is then read no more; the run goes on as run_on_host's does.
struct terminal_action {
    std::string cue;
    std::function<bool(pid_t program, int terminal)> act;
};
outcome run_on_host(const scenario& s, const std::filesystem::path& scratch,
                    const terminal_action& action);
