/*
 * Takes scenarios through DOSBox and brings back what each left behind. dosbox_case_of turns a
 * scenario into a case, and run_in_dosbox splits the cases into batches, each with its own thread,
 * folder and DOSBox process. Within a batch, prepare lays out the drives and adds each case's
 * lines to one shared batch file, run_dosbox runs that file, and the status, output and drives are
 * then read from the host's side. What goes wrong is kept as text in a run's `problem`, so one
 * case that cannot be run does not stop the others.
 */
#include "dosbox_runner.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "drives.h"
#include "host_runner.h"
#include "image_drives.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// Drives that every run has besides the scenario's own: the programs and the case files.
constexpr char program_drive = 'Y';
constexpr char case_drive = 'X';

// 65 cases make batches of 30, 30 and 5, hence three DOSBox processes side by side. Case numbers
// start again at 0 in each batch.
constexpr size_t cases_per_start = 30;
// Holds for a whole start with all its cases, not for one case.
constexpr int time_limit_seconds = 90;

// Throws for a program the build lacks. Inside a batch that ends the whole batch, as run_in_dosbox
// catches it only there.
std::string com_name(const dos_build& build, const std::string& program) {
    auto found = build.programs.find(program);
    if (found == build.programs.end())
        throw std::runtime_error("the DOS build has no program " + program);
    return found->second.filename().string();
}

// The DOSBox command that makes function 30h report the scenario's version ("2.05": 2 5).
std::string version_command(const std::string& version, std::string& problem) {
    // Needs digits on both sides of the point, so "5", ".5" and "5." are refused. The scan lets
    // any number of points through, which is why a second one is looked for separately below.
    size_t point = version.find('.');
    bool digits = point != std::string::npos && point > 0 && point + 1 < version.size() &&
                  std::all_of(version.begin(), version.end(),
                              [](char c) { return c == '.' || (c >= '0' && c <= '9'); });
    if (!digits || version.find('.', point + 1) != std::string::npos) {
        problem = "the version " + version + " is not major.minor";
        return "";
    }
    // stoi drops leading zeros: "2.05" gives "ver set 2 5", while "3.30" gives "ver set 3 30".
    return "ver set " + std::to_string(std::stoi(version.substr(0, point))) + " " +
           std::to_string(std::stoi(version.substr(point + 1)));
}

// What run_batch needs again after DOSBox has ended. It takes empty `images` to mean that the
// drives are folders.
struct prepared_case {
    std::string id;  // three digits: the name of its files on the case drive
    fs::path drives; // the scenario's drive folders lie below
    std::string problem;
    scenario_images images; // or its drives as image files, mounted with imgmount
};

std::string dos_path(const std::string& forward) {
    std::string path = forward;
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

// The case file for runcase, its standard input, and the batch lines that run it.
prepared_case prepare(const dosbox_case& run, const dos_build& build, size_t index,
                      const fs::path& batch, const fs::path& case_folder, std::string& batch_file) {
    // The checks below don't return at once: each overwrites `problem`, so the last one that fails
    // is reported, and a problem the case came with also keeps it from running.
    const scenario& s = run.s;
    char id[8];
    std::snprintf(id, sizeof id, "%03zu", index);
    prepared_case c{id, batch / "drives" / id, run.problem, {}};
    std::string x = std::string(1, case_drive) + ":\\" + c.id;

    std::string version = version_command(s.version, c.problem);
    const std::string& tail = run.command_tail;
    // The program segment prefix has 128 bytes for the tail: a length byte, up to 126 characters
    // here, and the closing carriage return. A line break in the tail would also shift every later
    // line of the case file.
    if (tail.size() > 126 || tail.find_first_of("\r\n") != std::string::npos)
        c.problem = "the command tail does not fit an MS-DOS command line";
    if (s.input_from == input_kind::pipe || s.input_from == input_kind::terminal ||
        s.input_from == input_kind::closed)
        c.problem = "DOSBox gives a program no pipe, no terminal and no closed standard input";
    const unsigned diskettes[] = {160, 180, 320, 360, 720, 1200, 1440, 2880};
    if (s.drives_as != drive_kind::folder && std::find(std::begin(diskettes), std::end(diskettes),
                                                       s.image_kilobytes) == std::end(diskettes))
        c.problem = "DOSBox mounts images of diskette sizes only (imgmount -t floppy)";
    // The current drive is checked as well, since it may be one of `disks` and not of the
    // scenario's own drives. Z is the drive DOSBox keeps for itself.
    std::string letters = s.drives + s.current_drive;
    for (const auto& [drive, file] : run.disks)
        letters += drive;
    for (char drive : letters)
        if (drive == program_drive || drive == case_drive || drive == 'Z' || drive < 'A' ||
            drive > 'Z')
            c.problem = std::string("drive ") + drive + " is not free for the scenario in DOSBox";
    // The order is the one read_case_file expects. Case 7 without input gives Y:\SALVAGE.COM, the
    // tail, NUL, X:\007.OUT, X:\007.ERR and X:\007.ST; an empty tail still takes up its line.
    std::string case_text = std::string(1, program_drive) + ":\\" + com_name(build, s.program) +
                            "\n" + tail + "\n" +
                            (s.input_from == input_kind::file ? x + ".IN" : "NUL") + "\n" + x +
                            ".OUT\n" + x + ".ERR\n" + x + ".ST\n";
    for (const auto& [name, value] : s.environment) {
        if ((name + value).find_first_of("\r\n") != std::string::npos || name.empty())
            c.problem = "the variable " + name + " cannot stand in an MS-DOS environment";
        case_text += name + "=" + value + "\n";
    }
    // Returns before anything is written to disk or added to the batch file, so the other cases of
    // the start run as if this one were not there.
    if (!c.problem.empty())
        return c;

    if (s.drives_as == drive_kind::folder)
        lay_out_drives(s, c.drives);
    else
        c.images = lay_out_images(s);
    write_bytes(case_folder / (c.id + ".CAS"), case_text);
    write_bytes(case_folder / (c.id + ".IN"), s.input);

    std::string lines;
    for (char drive : s.drives)
        lines += c.images.empty() ? std::string("mount ") + drive + " \"" +
                                        drive_folder(c.drives, drive).string() + "\"\r\n"
                                  : std::string("imgmount ") + drive + " \"" +
                                        c.images.at(drive)->path() + "\" -t floppy\r\n";
    for (const auto& [drive, file] : run.disks)
        lines += std::string("imgmount ") + drive + " \"" + file.string() + "\" -t floppy\r\n";
    // The version has to be set for each case, because the setting of the case before it would
    // otherwise still hold.
    lines += version + "\r\n";
    lines += std::string(1, s.current_drive) + ":\r\n";
    if (!s.current_directory.empty())
        lines += "cd \\" + dos_path(s.current_directory) + "\r\n";
    lines += std::string(1, program_drive) + ":\\RUNCASE.COM " + x + ".CAS\r\n";
    // Leaves the scenario's drive before it is unmounted. The unmounting frees the letters, so
    // that the next case can mount its own C, say.
    lines += std::string(1, program_drive) + ":\r\n";
    for (char drive : s.drives)
        lines += std::string("mount -u ") + drive + "\r\n";
    for (const auto& [drive, file] : run.disks)
        lines += std::string("mount -u ") + drive + "\r\n";
    batch_file += lines;
    return c;
}

// `call` makes control come back to the line after it; without it `exit` would not be reached and
// DOSBox would wait at its prompt until the time limit.
std::string dosbox_configuration(const fs::path& programs, const fs::path& cases) {
    return "[sdl]\n"
           "output=surface\n"
           "[dosbox]\n"
           "memsize=16\n"
           "[cpu]\n"
           "core=normal\n"
           "cycles=max\n"
           "[mixer]\n"
           "nosound=true\n"
           "[speaker]\n"
           "pcspeaker=false\n"
           "tandy=off\n"
           "[sblaster]\n"
           "sbtype=none\n"
           "[gus]\n"
           "gus=false\n"
           "[midi]\n"
           "mpu401=none\n"
           "[autoexec]\n"
           "mount " +
           std::string(1, program_drive) + " \"" + programs.string() + "\"\n" + "mount " +
           std::string(1, case_drive) + " \"" + cases.string() + "\"\n" + "call " +
           std::string(1, case_drive) + ":\\SUITE.BAT\n" + "exit\n";
}

// execve does not search PATH, so the search is done here. A name with a slash is taken as a path,
// an empty entry in PATH means the current folder, and "" means nothing executable was found.
std::string find_program(const std::string& name) {
    if (name.find('/') != std::string::npos)
        return access(name.c_str(), X_OK) == 0 ? name : "";
    const char* path = std::getenv("PATH");
    std::stringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        fs::path candidate = fs::path(folder.empty() ? "." : folder) / name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
    }
    return "";
}

// Runs DOSBox headless on the configuration, with a home folder of its own for the settings
// it writes; gives a description of its failure, or "".
std::string run_dosbox(const std::string& dosbox, const fs::path& configuration,
                       const fs::path& log) {
    // All strings and arrays are made before fork: other threads are running, so the child may
    // make only async-signal-safe calls until execve, which rules out allocating memory. The three
    // variables are left out first so that none stands in the environment twice.
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "SDL_VIDEODRIVER=", 16) != 0 &&
            std::strncmp(*e, "SDL_AUDIODRIVER=", 16) != 0 && std::strncmp(*e, "HOME=", 5) != 0)
            env.emplace_back(*e);
    env.emplace_back("SDL_VIDEODRIVER=dummy");
    env.emplace_back("SDL_AUDIODRIVER=dummy");
    env.emplace_back("HOME=" + configuration.parent_path().string());
    // These pointers point into the strings of `env`, which must not change or grow from here on.
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string conf = configuration.string();
    std::vector<char*> argv{const_cast<char*>(dosbox.c_str()), const_cast<char*>("-conf"),
                            conf.data(), nullptr};

    pid_t child = fork();
    if (child < 0)
        return std::string("cannot start DOSBox: ") + std::strerror(errno);
    if (child == 0) {
        // The child leaves by _exit, so that the parent's exit handlers and buffered output are
        // not run a second time. Status 125 means the redirection failed; 127 means execve failed,
        // which the parent reports as "cannot run".
        int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int in = open("/dev/null", O_RDONLY);
        if (out < 0 || in < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0)
            _exit(125);
        execve(dosbox.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    int status = 0;
    if (!wait_within(child, time_limit_seconds, status))
        return "DOSBox did not finish within " + std::to_string(time_limit_seconds) +
               " seconds and was stopped";
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return "";
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
        return "cannot run " + dosbox;
    return "DOSBox ended with " + std::string(WIFEXITED(status) ? "status " : "signal ") +
           std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status));
}

// Steps back over count + 1 line feeds, since the last one ends the last line: "a\nb\nc\n" with
// count 2 stops at the feed behind "a" and gives "b\nc\n". A text with fewer feeds comes back
// whole, and one without a closing feed gives a line more.
std::string last_lines(const std::string& text, size_t count) {
    size_t at = text.size();
    for (size_t n = 0; n <= count; ++n) {
        size_t line_feed = at == 0 ? std::string::npos : text.rfind('\n', at - 1);
        if (line_feed == std::string::npos)
            return text;
        at = line_feed;
    }
    return text.substr(at + 1);
}

// runcase writes the exit status in decimal, or one line that says what went wrong.
void read_status(const std::string& text, dos_run& run) {
    // Only a first line made up wholly of digits is a status. Anything else, an empty file
    // included, becomes the run's problem.
    std::string line = text.substr(0, text.find('\n'));
    if (!line.empty() &&
        std::all_of(line.begin(), line.end(), [](char c) { return c >= '0' && c <= '9'; }))
        run.result.status = std::stoi(line);
    else
        run.problem = "runcase: " + line;
}

// `runs[i]` belongs to `batch[i]`, and `prepared` keeps the same index even for cases that are not
// run. Each thread writes only to its own folder and its own runs, so no lock is needed.
void run_batch(const std::vector<const dosbox_case*>& batch, std::vector<dos_run*>& runs,
               const dos_build& build, const fs::path& programs, const fs::path& folder) {
    fs::path cases = folder / "cases";
    fs::create_directories(cases);
    std::string batch_file = "@echo off\r\n";
    std::vector<prepared_case> prepared;
    for (size_t i = 0; i < batch.size(); ++i) {
        prepared.push_back(prepare(*batch[i], build, i, folder, cases, batch_file));
        runs[i]->problem = prepared.back().problem;
    }
    write_bytes(cases / "SUITE.BAT", batch_file);
    fs::path configuration = folder / "dosbox.conf", log = folder / "dosbox.log";
    write_bytes(configuration, dosbox_configuration(programs, cases));

    // A failure does not discard the batch. If DOSBox is stopped at the twelfth case, the eleven
    // that already have a status file are still read, and only those without one report the
    // failure.
    std::string failure = run_dosbox(build.dosbox, configuration, log);
    for (size_t i = 0; i < batch.size(); ++i) {
        dos_run& run = *runs[i];
        if (!run.problem.empty())
            continue;
        const prepared_case& c = prepared[i];
        fs::path status = cases / (c.id + ".ST");
        if (!fs::exists(status)) {
            run.problem = failure.empty()
                              ? "no exit status: runcase could not read its case file, or "
                                "DOSBox did not come to this case"
                              : "DOSBox did not run this case (" + failure + ")";
            run.problem += "; the end of DOSBox's output:\n" + last_lines(read_bytes(log), 15);
            continue;
        }
        read_status(read_bytes(status), run);
        run.result.output = read_bytes(cases / (c.id + ".OUT"));
        run.result.error = read_bytes(cases / (c.id + ".ERR"));
        if (c.images.empty())
            run.result.files = read_drives(batch[i]->s, c.drives);
        else
            read_images(batch[i]->s, c.images, run.result);
    }
}

} // namespace

// Each argument gets a space before it, the first too: {"-d", "C:\TMP"} gives " -d C:\TMP".
// Nothing is quoted, so an argument that is empty or holds white space would not reach the program
// as one argument.
dosbox_case dosbox_case_of(const scenario& s) {
    dosbox_case c{s, "", "", {}};
    for (const std::string& a : s.arguments) {
        if (a.empty() || a.find_first_of(" \t\r\n") != std::string::npos)
            c.problem = "the argument \"" + a + "\" cannot stand on an MS-DOS command line";
        c.command_tail += " " + a;
    }
    return c;
}

// For SALVAGE.COM, version "2.05" gives SALVAGE and "3.30" gives Y:\SALVAGE.COM. The case of the
// letters is not changed here: it is that of the build's file name.
std::string dos_argument_0(const scenario& s, const dos_build& build) {
    std::string upper = com_name(build, s.program);
    if (std::atoi(s.version.c_str()) < 3)
        return upper.substr(0, upper.find('.'));
    return std::string(1, program_drive) + ":\\" + upper;
}

std::vector<dos_run> run_in_dosbox(const std::vector<dosbox_case>& cases, const dos_build& build,
                                   const fs::path& scratch) {
    // Gets its full size at once, because the batches keep pointers to its elements.
    std::vector<dos_run> runs(cases.size());
    std::string dosbox = find_program(build.dosbox);
    if (dosbox.empty()) {
        for (dos_run& run : runs)
            run.problem = build.dosbox.find('/') == std::string::npos
                              ? "DOSBox is not installed: no " + build.dosbox +
                                    " on PATH (apt-get install dosbox)"
                              : "DOSBox cannot be run: no program " + build.dosbox;
        return runs;
    }
    fs::path programs = scratch / "programs";
    fs::create_directories(programs);
    std::vector<fs::path> files{build.runcase};
    for (const auto& [name, com] : build.programs)
        files.push_back(com);
    // One missing .COM file fails every run, even those of other programs. The copies lie side by
    // side in one folder, which each start mounts as the program drive.
    for (const fs::path& com : files) {
        if (!fs::exists(com)) {
            for (dos_run& run : runs)
                run.problem = "the DOS build has not made " + com.string();
            return runs;
        }
        fs::copy_file(com, programs / com.filename(), fs::copy_options::overwrite_existing);
    }

    dos_build found = build;
    found.dosbox = dosbox;
    std::vector<std::thread> starts;
    std::vector<std::vector<const dosbox_case*>> batches;
    std::vector<std::vector<dos_run*>> batch_runs;
    for (size_t i = 0; i < cases.size(); ++i) {
        if (i % cases_per_start == 0) {
            batches.emplace_back();
            batch_runs.emplace_back();
        }
        batches.back().push_back(&cases[i]);
        batch_runs.back().push_back(&runs[i]);
    }
    // Both lists of batches are complete before the first thread starts, since growing them would
    // move what the threads refer to. `b` is captured by value because the loop goes on changing
    // it.
    for (size_t b = 0; b < batches.size(); ++b)
        starts.emplace_back([&, b] {
            // An exception that left the thread's function would end the whole test program. Here
            // it becomes the problem of every run in the batch, including those already read.
            try {
                run_batch(batches[b], batch_runs[b], found, programs,
                          scratch / ("start" + std::to_string(b)));
            } catch (const std::exception& e) {
                for (dos_run* run : batch_runs[b])
                    run->problem = e.what();
            }
        });
    // The threads write to `runs` and use local variables of this function, so all must have ended
    // before it returns.
    for (std::thread& t : starts)
        t.join();
    return runs;
}
