// bootmender after a fault: it never crashes; IO.SYS is byte for byte as before or exactly
// patched, whatever the fault, a write of the pair cut short included; a refusal of a file
// operation is reported in the failure report's form, naming the error code and the
// function, and ends the run with status 255; and the attributes are those that the run's
// last successful change of them gave: 00h after a failure report, 07h at the end (on an image
// drive, 20h once the pair was written: the archive bit of a written file).
#include <cctype>
#include <cstdio>
#include <string_view>

#include "fault_checks.h"

namespace {

bool is_io_sys(const std::string& path) {
    std::string upper;
    for (char c : path)
        upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper == "IO.SYS";
}

// Takes `line` and its line end from the front of `text`.
bool take_line(std::string_view& text, std::string_view& line) {
    size_t end = text.find("\r\n");
    if (end == std::string_view::npos)
        return false;
    line = text.substr(0, end);
    text.remove_prefix(end + 2);
    return true;
}

// One or more failure reports and nothing else: an empty line; the refusal's code line,
// function line and an empty line, or one line that names what MS-DOS did not report; the
// file's name; and a last line that names the kind and the place.
bool is_failure_reports(std::string_view text) {
    std::string_view line;
    do {
        if (!take_line(text, line) || !line.empty() || !take_line(text, line))
            return false;
        if (line.starts_with(" DOS error code: ")) {
            if (!take_line(text, line) || !line.starts_with("  from function: ") ||
                !take_line(text, line) || !line.empty())
                return false;
        } else if (line != "End-of-file" && line != "Disc full" && line != "Disc write error") {
            return false;
        }
        if (!take_line(text, line) || line != "\\IO.SYS" || !take_line(text, line) ||
            !line.ends_with("."))
            return false;
    } while (!text.empty());
    return true;
}

// The lines that name a refusal with this code by this function.
std::string refusal_lines(uint16_t code, uint8_t function) {
    const char* code_names[] = {
        nullptr,        nullptr, "File not found", "Path not found", "Too many open files",
        "Access denied"};
    const char* function_names[] = {"Create", "Open", "Close", "Read", "Write"};
    char text[160];
    std::snprintf(text, sizeof text, " DOS error code: %2u%s%s\r\n  from function: %02X%s%s\r\n",
                  code, code < 6 && code_names[code] ? " " : "",
                  code < 6 && code_names[code] ? code_names[code] : "", function,
                  function >= 0x3C && function <= 0x40 ? " " : "",
                  function >= 0x3C && function <= 0x40 ? function_names[function - 0x3C] : "");
    return std::string("\r\n") + text + "\r\n\\IO.SYS\r\n";
}

bool is_on_io_sys(const dos_call& c) {
    return c.is_on("\\IO.SYS");
}

// Whether a write put at least one byte of the pair into IO.SYS: the patch is the one write to
// it, and should MS-DOS take only part of it, the write-back of the pair as delivered.
bool wrote_io_sys(const faulted_run& run) {
    for (const dos_call& c : run.calls) {
        if (c.function != 0x40 || !is_on_io_sys(c))
            continue;
        if (c.number != run.injected.call.number)
            return true;
        if (run.injected.short_write && run.injected.value > 0)
            return true;
    }
    return false;
}

// The numbers of the calls that set attributes (4301h): 00h first, 07h at the end.
std::vector<int> attribute_changes(const std::vector<dos_call>& calls) {
    std::vector<int> numbers;
    for (const dos_call& c : calls)
        if (c.function == 0x43 && c.subfunction == 0x01)
            numbers.push_back(c.number);
    return numbers;
}

void check_io_sys(const baseline& base, const faulted_run& run, const std::string& path,
                  std::vector<std::string>& problems) {
    const fault& f = run.injected;
    const drive_file* now = find_file(run.got.files, path);
    const drive_file* was = find_file(base.swept.before, path);
    const drive_file* patched = find_file(base.result.files, path);
    bool failed = run.got.status == 255;

    bool as_before_or_patched = same_file(now, was) || same_file(now, patched);
    // Created where it was missing, and the run ended before it could delete it again.
    bool left_created = was == nullptr && now != nullptr && now->bytes.empty() && failed;
    if (!as_before_or_patched && !left_created) {
        problems.push_back("IO.SYS is neither as before nor patched");
        return;
    }

    // A file that the run created keeps what creating it gave.
    if (now == nullptr || was == nullptr || now->folder || !base.swept.compare_attributes)
        return;
    std::vector<int> changes = attribute_changes(run.calls);
    bool first_refused = !f.short_write && !changes.empty() && changes.front() == f.call.number;
    bool last_refused = !f.short_write && changes.size() > 1 && changes.back() == f.call.number;
    uint8_t expected = 0x00;
    if (failed || patched == nullptr)
        expected = first_refused ? was->attributes : 0x00;
    else
        expected = last_refused ? 0x00 : patched->attributes;
    // On an image MS-DOS sets the archive bit of a written file when it is closed, at the
    // latest when the run ends; only the last setting of 07h clears it again.
    if (base.swept.drives_as != drive_kind::folder && expected == 0x00 && wrote_io_sys(run))
        expected = 0x20;
    if (now->attributes != expected) {
        char text[64];
        std::snprintf(text, sizeof text, "IO.SYS has the attributes %02Xh, not %02Xh",
                      now->attributes, expected);
        problems.push_back(text);
    }
}

} // namespace

std::vector<std::string> bootmender_problems(const baseline& base, const faulted_run& run) {
    std::vector<std::string> problems;
    const fault& f = run.injected;
    const outcome& got = run.got;
    if (f.short_write && got.output == base.result.output && got.error == base.result.error)
        return problems; // the write was no longer than K bytes
    if (got.status != 0 && got.status != 255)
        problems.push_back("exit status " + std::to_string(got.status));

    for (const std::string& p : all_paths(base.swept.before, got.files)) {
        if (is_io_sys(p))
            check_io_sys(base, run, p, problems);
        else if (!same_file(find_file(got.files, p), find_file(base.swept.before, p)))
            problems.push_back(p + " changed");
    }

    bool console_write = f.call.function == 0x40 && !is_on_io_sys(f.call);
    if (got.status == 255 && !console_write && !is_failure_reports(got.error))
        problems.push_back("standard error is not a failure report");
    bool terminal = base.swept.input_from == input_kind::terminal;
    if (got.status == 0 && !got.error.empty() && !terminal)
        problems.push_back("a failure report, and exit status 0");

    // What the run must report for the fault.
    uint8_t function = f.call.function;
    bool file_operation = function >= 0x3C && function <= 0x42 && is_on_io_sys(f.call);
    // "File not found" from the opening creates IO.SYS only where no file of that name is
    // listed; a file that is there gets the report.
    bool io_sys_there = false;
    for (const drive_file& file : base.swept.before)
        io_sys_there = io_sys_there || (is_io_sys(file.path) && !file.folder);
    bool retried_or_created = function == 0x3D && ((f.value == 2 && !io_sys_there) ||
                                                   (f.value == 1 && f.call.subfunction == 0x42));
    std::string due;
    if (f.short_write && !console_write)
        due =
            f.value == 0 ? "\r\nDisc full\r\n\\IO.SYS\r\n" : "\r\nDisc write error\r\n\\IO.SYS\r\n";
    else if (!f.short_write && file_operation && !retried_or_created)
        due = refusal_lines(f.value, function);
    if (!due.empty()) {
        if (got.error.find(due) == std::string::npos)
            problems.push_back("no report of the fault");
        bool may_go_on = terminal && (function == 0x3D || function == 0x41);
        if (got.status != 255 && !may_go_on)
            problems.push_back("the run went on after the fault");
    }
    return problems;
}
