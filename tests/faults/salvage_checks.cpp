// salvage after a fault: it never crashes and always ends with status 0; no temp file goes
// unless its text was written in full or the user answered n (one too short to be whole is
// kept, as it may be all that points to a text after a crash);
// a lost file changes only to the whole text or, with a report, to part of it; and a refusal
// that concerns the temp file or the lost file, or the current directory that tells them
// apart, is reported for that name and keeps the temp file. In filter mode, a text cut short
// by a refused read or a short write is reported. The listing (-l) changes nothing whatever is
// refused: a temp file it cannot read is listed with the reason, and a listing cut short by
// its output is reported.
#include <algorithm>
#include <cctype>
#include <optional>

#include "fault_checks.h"

namespace {

// The message that salvage gives for each error code the sweep hands it.
std::string message_for(const fault& f) {
    if (f.short_write)
        return "No space left on device";
    switch (f.value) {
    case 2:
    case 3:
    case 15:
    case 18:
        return "No such file or directory";
    case 4:
        return "Too many open files";
    case 5:
    case 32:
        return "Permission denied";
    case 6:
        return "Bad file descriptor";
    default:
        return "Input/output error";
    }
}

bool is_temp_file(const std::string& path) {
    std::string name = path.substr(path.find_last_of("/:\\") + 1);
    return name.size() >= 3 && std::tolower(name[0]) == 'z' && std::tolower(name[1]) == 'o' &&
           std::tolower(name[2]) == 'r';
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(text.substr(at, end - at));
    return lines;
}

bool has_line(const std::string& text, const std::string& line) {
    std::vector<std::string> lines = lines_of(text);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

bool names_temp_file(const std::string& line, const std::string& message) {
    std::string tail = ": " + message;
    if (line.size() <= tail.size() || line.compare(line.size() - tail.size(), tail.size(), tail))
        return false;
    return is_temp_file(line.substr(0, line.size() - tail.size()));
}

bool reports_temp_file(const std::string& error, const std::string& message) {
    for (const std::string& line : lines_of(error))
        if (names_temp_file(line, message))
            return true;
    return false;
}

bool reports_lost_file(const std::string& error, const scenario& s, const std::string& message) {
    for (const std::string& line : lines_of(error))
        for (const std::string& name : s.arguments)
            if (line == name + ": " + message)
                return true;
    return false;
}

bool has_system_error_report(const std::string& error) {
    for (const char* message :
         {"No such file or directory", "Too many open files", "Permission denied",
          "Bad file descriptor", "No space left on device", "Input/output error"})
        for (const std::string& line : lines_of(error))
            if (line.size() > std::string(message).size() + 2 &&
                line.ends_with(std::string(": ") + message))
                return true;
    return false;
}

// The lost files that the command line names: its arguments, behind "-d tmpdir".
std::vector<std::string> lost_files(const scenario& s) {
    size_t first = s.arguments.size() >= 2 && s.arguments[0] == "-d" ? 2 : 0;
    return {s.arguments.begin() + static_cast<std::ptrdiff_t>(first), s.arguments.end()};
}

// Where each lost file's recovery begins in the log, as far as the run got: at its first call
// on the lost file, which asks for the lost file's status. A file named twice in a row begins
// its second recovery where the same request is made on it again.
std::vector<size_t> recovery_starts(const std::vector<dos_call>& calls,
                                    const std::vector<std::string>& lost) {
    std::vector<size_t> starts;
    uint8_t status_request = 0;
    for (size_t i = 0; i < calls.size() && starts.size() < lost.size(); ++i) {
        size_t next = starts.size();
        if (!calls[i].is_on(lost[next]))
            continue;
        if (next == 0)
            status_request = calls[i].function;
        else if (calls[i].is_on(lost[next - 1]) && calls[i].function != status_request)
            continue;
        starts.push_back(i);
    }
    return starts;
}

// One lost file's recovery, whose calls end at `end` in the log.
struct recovery {
    std::string lost_file;
    size_t end = 0;

    // Whether it makes a call of that function from `from` on.
    bool has_call(const std::vector<dos_call>& calls, size_t from, uint8_t function) const {
        for (size_t i = from; i < end && i < calls.size(); ++i)
            if (calls[i].function == function)
                return true;
        return false;
    }
};

// The recovery that call `at` belongs to; none before the first, as in filter mode.
std::optional<recovery> recovery_of(const std::vector<dos_call>& calls, const scenario& s,
                                    size_t at) {
    std::vector<std::string> lost = lost_files(s);
    std::vector<size_t> starts = recovery_starts(calls, lost);
    for (size_t k = starts.size(); k-- > 0;)
        if (starts[k] <= at)
            return recovery{lost[k], k + 1 < starts.size() ? starts[k + 1] : calls.size()};
    return std::nullopt;
}

void check_files(const baseline& base, const faulted_run& run, std::vector<std::string>& problems) {
    const std::vector<drive_file>& before = base.swept.before;
    const std::vector<drive_file>& got = run.got.files;
    for (const std::string& p : all_paths(before, got)) {
        const drive_file* now = find_file(got, p);
        const drive_file* was = find_file(before, p);
        if (same_file(now, was) || same_file(now, find_file(base.result.files, p)))
            continue;
        if (was != nullptr && now == nullptr && is_temp_file(p)) {
            auto text = base.temp_texts.find(p);
            bool written = false;
            for (const drive_file& f : got)
                written = written || (text != base.temp_texts.end() && f.bytes == text->second);
            // The answer n deletes the temp file too, and the run ends as without the fault.
            bool answered_n = same_files(got, base.result.files);
            if (!written && !answered_n)
                problems.push_back("temp file " + p + " deleted, its text not written");
            continue;
        }
        if (now == nullptr) {
            problems.push_back(p + " deleted");
            continue;
        }
        bool whole_text = false;
        for (const auto& [temp, text] : base.temp_texts)
            whole_text = whole_text || now->bytes == text;
        if (!whole_text && !has_system_error_report(run.got.error))
            problems.push_back(p + " holds neither its bytes before nor a whole text, and no "
                                   "failure was reported");
    }
}

} // namespace

// A call that would change a file: a create, a delete, a rename, an open for writing, a write
// to a file, a change of attributes or of the time.
bool changes_a_file(const dos_call& c) {
    switch (c.function) {
    case 0x3C:
    case 0x41:
    case 0x56:
    case 0x5A:
    case 0x5B:
    case 0x6C:
        return true;
    case 0x3D:
        return (c.subfunction & 0x07) != 0;
    case 0x40:
        return !c.file.empty();
    case 0x43:
    case 0x57:
        return c.subfunction == 0x01;
    default:
        return false;
    }
}

std::vector<std::string> salvage_problems(const baseline& base, const faulted_run& run) {
    std::vector<std::string> problems;
    const fault& f = run.injected;
    const std::string& error = run.got.error;
    // A short write that changed nothing was no shorter than K bytes.
    if (f.short_write && run.got.output == base.result.output && error == base.result.error)
        return problems;
    if (run.got.status != 0)
        problems.push_back("exit status " + std::to_string(run.got.status));
    check_files(base, run, problems);

    std::string message = message_for(f);
    const std::vector<std::string>& arguments = base.swept.arguments;
    if (std::find(arguments.begin(), arguments.end(), "-l") != arguments.end()) {
        uint8_t function = f.call.function;
        if (is_temp_file(f.call.file) &&
            (function == 0x3D || function == 0x3F || function == 0x42) && !f.short_write &&
            run.got.output.find("cannot be read: " + message) == std::string::npos)
            problems.push_back("no line \"cannot be read: " + message + "\"");
        if (function == 0x40 && run.got.output != base.result.output &&
            !has_line(error, "standard output: " + message))
            problems.push_back("no report \"standard output: " + message + "\"");
        for (const dos_call& c : run.calls)
            if (changes_a_file(c))
                problems.push_back("call " + std::to_string(c.number) + " changes a file");
        return problems;
    }
    size_t at = index_of(run.calls, f.call.number);
    std::optional<recovery> in = recovery_of(run.calls, base.swept, at);
    if (!in) {
        // Filter mode: a text cut short is reported, whether the reading or the writing cut it.
        bool header_or_block = f.is_refusal(0x3F) || f.is_refusal(0x42);
        if (header_or_block && !has_line(error, "couldn't get header") &&
            !has_line(error, "standard input: " + message))
            problems.push_back("no report \"standard input: " + message + "\"");
        if (f.call.function == 0x40 && run.got.output != base.result.output &&
            !has_line(error, "standard output: " + message))
            problems.push_back("no report \"standard output: " + message + "\"");
        return problems;
    }
    bool keeps = !in->has_call(run.calls, at + 1, 0x41);
    uint8_t function = f.call.function;
    bool on_lost_file = f.call.is_on(in->lost_file);
    if (on_lost_file &&
        (function == 0x3C || function == 0x44 || function == 0x40 || function == 0x3E)) {
        // Created, asked whether it is a device, written and closed: a refusal of any of them
        // may leave the text short.
        if (!reports_lost_file(error, base.swept, message))
            problems.push_back("no report \"lost file: " + message + "\"");
        if (!keeps)
            problems.push_back("temp file deleted after a refused call on the lost file");
    } else if (function == 0x47) {
        // Without the current directory salvage cannot tell whether the temp file is the lost
        // file itself, so it touches neither.
        if (!reports_lost_file(error, base.swept, message))
            problems.push_back("no report \"lost file: " + message + "\"");
        if (!keeps)
            problems.push_back("temp file deleted after the current directory was refused");
    } else if (!on_lost_file && is_temp_file(f.call.file) &&
               (function == 0x3D || function == 0x42 || function == 0x44 || function == 0x57 ||
                function == 0x3F)) {
        if (!reports_temp_file(error, message))
            problems.push_back("no report \"temp file: " + message + "\"");
        if (!keeps)
            problems.push_back("temp file deleted after a refused call on it");
    }
    return problems;
}
