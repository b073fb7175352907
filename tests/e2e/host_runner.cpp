/*
 * Runs a scenario's program as a child process and gathers all it left behind. The drives and
 * images are laid out first, then the child gets its input, output, limits and environment and
 * becomes the program. The parent feeds it, waits within a time limit, and reads the files back
 * only after the wait. Set-up that fails in the child before the program starts shows as exit
 * status 125, 126 or 127, and a run out of time as status -1.
 */
#include "host_runner.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "drives.h"
#include "image_drives.h"

namespace fs = std::filesystem;

namespace {

constexpr int time_limit_seconds = 30;

// The environment is built from nothing: of the test's own variables, only the four named here
// pass through. A drive variable names the image where the drive has one, and its host folder
// otherwise.
std::vector<std::string> program_environment(const scenario& s, const fs::path& scratch,
                                             const scenario_images& images) {
    std::vector<std::string> env;
    for (char drive : s.drives)
        env.push_back(std::string("MSDOS_DRIVE_") + drive + "=" +
                      (images.count(drive) == 0 ? drive_folder(s, scratch, drive).string()
                                                : images.at(drive)->path()));
    env.push_back(std::string("MSDOS_CURRENT_DRIVE=") + s.current_drive);
    env.push_back("MSDOS_VERSION=" + s.version);
    for (const char* keep : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TZ"})
        if (const char* value = std::getenv(keep))
            env.push_back(std::string(keep) + "=" + value);
    for (const auto& [name, value] : s.environment)
        env.push_back(name + "=" + value);
    return env;
}

// Splits at blanks, and a run of blanks counts as one; there is no quoting, so a word cannot hold
// a blank. A null pointer, as getenv gives for an unset variable, yields no words.
std::vector<std::string> words_of(const char* text) {
    std::vector<std::string> words;
    std::string word;
    for (const char* c = text; c != nullptr && *c != '\0'; ++c) {
        if (*c != ' ') {
            word += *c;
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    if (!word.empty())
        words.push_back(word);
    return words;
}

// On an image drive the program starts in a folder that is no drive's: its current directory
// is the current drive's root.
[[noreturn]] void exec_program(const scenario& s, const fs::path& scratch,
                               const scenario_images& images) {
    fs::path cwd = images.count(s.current_drive) == 0
                       ? drive_folder(s, scratch, s.current_drive) / s.current_directory
                       : scratch / "io";
    // The child leaves by _exit, so the test program's exit handlers and buffered output, copied
    // by the fork, do not run or appear a second time.
    if (chdir(cwd.c_str()) != 0)
        _exit(126);
    // Zero means no limit. Otherwise the soft and the hard limit are set alike, so the program
    // cannot simply raise its own.
    if (s.file_size_limit != 0) {
        struct rlimit limit {
            s.file_size_limit, s.file_size_limit
        };
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(126);
    }
    std::string path = host_program(s.program);
    std::vector<std::string> env = program_environment(s, scratch, images);
    // E2E_WRAPPER, a command's full path and its options separated by blanks, runs the program
    // under a checker such as valgrind, which finds it by name on PATH: so it still sees its
    // bare name as argument 0, as usage messages show.
    std::vector<std::string> wrapper = s.run_as;
    std::vector<std::string> checker = words_of(std::getenv("E2E_WRAPPER"));
    wrapper.insert(wrapper.end(), checker.begin(), checker.end());
    if (!wrapper.empty())
        env.push_back("PATH=" + fs::path(path).parent_path().string());
    // With a wrapper of "/usr/bin/strace -f" and the argument NOTES.TXT, strace is executed with
    // the words /usr/bin/strace, -f, salvage, NOTES.TXT. Without one, the program's full path is
    // executed, with its bare name still as argument 0.
    std::string run = wrapper.empty() ? path : wrapper.front();
    std::vector<std::string> words = wrapper;
    words.push_back(s.program);
    words.insert(words.end(), s.arguments.begin(), s.arguments.end());
    exec_words(run, words, env);
}

void redirect(int fd, const fs::path& p, int flags) {
    int opened = open(p.c_str(), flags, 0644);
    if (opened < 0 || dup2(opened, fd) < 0)
        _exit(125);
    // When standard input was closed before, open gives descriptor 0; closing it here leaves
    // standard input closed for the program, as the scenario asks.
    close(opened);
}

// The exit status, or 128 and the signal that ended the child, which `signal` gets.
int status_of(int status, int& signal) {
    // An exit with status 1 gives 1 and signal 0; an end by SIGINT, which is 2, gives 130 and
    // signal 2. The separate signal tells that end from a plain exit with status 130.
    signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int wait_with_limit(pid_t child, int& signal) {
    int status = 0;
    if (!wait_within(child, time_limit_seconds, status))
        return -1;
    return status_of(status, signal);
}

// Standard input and output on a pseudo-terminal in raw mode, so that neither echo nor
// line-end translation of the terminal itself adds a byte; standard error to a file.
int run_on_terminal(const scenario& s, const fs::path& scratch, const scenario_images& images,
                    const fs::path& error_file, const terminal_action* action, outcome& result) {
    int master = -1;
    struct termios raw;
    std::memset(&raw, 0, sizeof raw);
    cfmakeraw(&raw);
    pid_t child = forkpty(&master, nullptr, &raw, nullptr);
    if (child < 0)
        throw std::runtime_error("forkpty failed");
    if (child == 0) {
        redirect(2, error_file, O_WRONLY | O_CREAT | O_TRUNC);
        exec_program(s, scratch, images);
    }
    // The whole input is typed before the program has asked for anything, and waits in the
    // terminal until it is read.
    if (!s.input.empty() && write(master, s.input.data(), s.input.size()) < 0)
        throw std::runtime_error("cannot type on the terminal");
    std::string& output = result.output;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(time_limit_seconds);
    int status = 0;
    bool ended = false;
    for (;;) {
        // The cue is sought in all the output so far, so one split between two reads is still
        // found. The action runs once, as its pointer is cleared.
        if (action != nullptr && output.find(action->cue) != std::string::npos) {
            bool still_there = action->act(child, master);
            action = nullptr;
            // After a false answer the terminal must not be touched again, since the action may
            // have closed it. What is left is to wait for the child, and no further output is
            // collected.
            if (!still_there)
                return wait_with_limit(child, result.signal);
        }
        struct pollfd p {
            master, POLLIN, 0
        };
        // The short timeout lets a silent program still be checked for its end and for the
        // deadline.
        int ready = poll(&p, 1, 10);
        if (ready > 0) {
            char chunk[4096];
            ssize_t n = read(master, chunk, sizeof chunk);
            if (n > 0) {
                output.append(chunk, static_cast<size_t>(n));
                continue;
            }
            if (ended)
                break; // EIO once the child and its terminal are gone
        }
        // The child's end does not end the loop at once: output it wrote last may still be in the
        // terminal, so reading goes on until nothing more comes.
        if (!ended && waitpid(child, &status, WNOHANG) == child) {
            ended = true;
            continue;
        }
        if (ended && ready <= 0)
            break;
        // Only a child not yet waited for gets this far, so the signal cannot hit another process
        // that has taken over its number.
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            close(master);
            return -1;
        }
    }
    close(master);
    return status_of(status, result.signal);
}

outcome run(const scenario& s, const fs::path& scratch, const terminal_action* action) {
    fs::path io = scratch / "io";
    fs::create_directories(io);
    lay_out_drives(s, scratch);
    scenario_images images = lay_out_images(s);
    fs::path input_file = io / "input", output_file = io / "output", error_file = io / "error";
    write_bytes(input_file, s.input);

    outcome result;
    if (s.input_from == input_kind::terminal) {
        result.status = run_on_terminal(s, scratch, images, error_file, action, result);
    } else {
        int feed[2] = {-1, -1};
        if (s.input_from == input_kind::pipe && pipe(feed) != 0)
            throw std::runtime_error("pipe failed");
        pid_t child = fork();
        if (child == 0) {
            if (s.input_from == input_kind::pipe) {
                dup2(feed[0], 0);
                // The child must give up its copy of the writing end, or it would never see the
                // end of its input.
                close(feed[0]);
                close(feed[1]);
            } else if (s.input_from == input_kind::closed) {
                close(0);
            } else {
                redirect(0, s.input_from == input_kind::file ? input_file : "/dev/null", O_RDONLY);
            }
            redirect(1, output_file, O_WRONLY | O_CREAT | O_TRUNC);
            redirect(2, error_file, O_WRONLY | O_CREAT | O_TRUNC);
            exec_program(s, scratch, images);
        }
        if (s.input_from == input_kind::pipe) {
            // Without this the parent itself would keep the pipe readable, and a writer blocked on
            // a full pipe would not be released by the child's end.
            close(feed[0]);
            // The program may stop reading early; a broken pipe is not the test's failure.
            std::signal(SIGPIPE, SIG_IGN);
            // Input larger than the pipe holds blocks the write until the program reads. On a
            // thread of its own it cannot hold up the time limit below.
            std::thread writer([&] {
                size_t done = 0;
                while (done < s.input.size()) {
                    ssize_t n = write(feed[1], s.input.data() + done, s.input.size() - done);
                    if (n <= 0)
                        break;
                    // A write may take only part of the bytes, so the next one starts where it
                    // stopped.
                    done += static_cast<size_t>(n);
                }
                // This close is what gives the program its end of input.
                close(feed[1]);
            });
            // The wait comes before the join: a program that never reads is killed at the limit,
            // which breaks the pipe and lets the writer finish.
            result.status = wait_with_limit(child, result.signal);
            writer.join();
        } else {
            result.status = wait_with_limit(child, result.signal);
        }
        result.output = read_bytes(output_file);
    }
    result.error = read_bytes(error_file);
    read_images(s, images, result);
    std::vector<drive_file> on_folders = read_drives(s, scratch);
    result.files.insert(result.files.end(), on_folders.begin(), on_folders.end());
    // Files from images and from folders are sorted together, because expect_same_files pairs them
    // by position and sorts only the expected ones.
    std::sort(result.files.begin(), result.files.end(),
              [](const drive_file& a, const drive_file& b) { return a.path < b.path; });
    return result;
}

} // namespace

// Replaces the calling process and does not return, so it belongs in a forked child. The arrays
// point into the caller's strings, which execve reads but does not change. Status 127 means that
// execve failed.
void exec_words(const std::string& path, const std::vector<std::string>& words,
                const std::vector<std::string>& environment) {
    std::vector<char*> argv;
    for (const std::string& word : words)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : environment)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    execve(path.c_str(), argv.data(), envp.data());
    _exit(127);
}

// Returns without waiting; the caller has to collect the child, for instance with wait_within.
pid_t start_quietly(const fs::path& folder, const std::string& path,
                    const std::vector<std::string>& words,
                    const std::vector<std::string>& environment) {
    pid_t child = fork();
    if (child == 0) {
        int null = open("/dev/null", O_RDWR);
        if (null < 0 || chdir(folder.c_str()) != 0)
            _exit(126);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        exec_words(path, words, environment);
    }
    return child;
}

// Polls every 2 ms. At the limit the child is killed and then waited for, so that no zombie stays
// behind; `status` then tells of that end, and the false result marks the timeout.
bool wait_within(pid_t child, int seconds, int& status) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

std::string host_program(const std::string& program) {
    if (program == "salvage")
        return SALVAGE_PROGRAM;
    if (program == "bootmender")
        return BOOTMENDER_PROGRAM;
    throw std::runtime_error("no program " + program);
}

scratch_folder::scratch_folder() {
    std::string pattern = (fs::temp_directory_path() / "dos-e2e-XXXXXX").string();
    // mkdtemp writes the name it chose over the six X's, so it needs the string's own writable
    // buffer, and `pattern` then holds the real path.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a scratch folder");
    path_ = pattern;
}

scratch_folder::~scratch_folder() {
    // Read-only files and folders must become writable before they can go.
    std::error_code ignored;
    for (auto& e : fs::recursive_directory_iterator(path_, ignored))
        fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    // Errors are dropped here, so a folder that cannot be removed stays behind without failing the
    // test.
    fs::remove_all(path_, ignored);
}

outcome run_on_host(const scenario& s, const fs::path& scratch) {
    return run(s, scratch, nullptr);
}

outcome run_on_host(const scenario& s, const fs::path& scratch, const terminal_action& action) {
    // Only run_on_terminal looks for the cue; with other input the action would silently never
    // happen.
    if (s.input_from != input_kind::terminal)
        throw std::runtime_error("an action on a terminal needs a run on one");
    return run(s, scratch, &action);
}
