// salvage on a temp file of any content and length: as a filter, from a file and from a pipe,
// and in the recovery of a named lost file, newer, missing and read-only. Each run must give
// what the format says (expected_text.cpp) or the right message, leave the lost file either
// as it was or holding the whole text, and delete the temp file exactly where it is due.
#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "expected_text.h"
#include "program_run.h"
#include "scratch.h"

namespace {

const char lost_name[] = "NOTES.TXT";
// NOTES.TXT on drive C, serial number 0: name checksum 7, device 2.
const char temp_name[] = "TMP/zor70000.002";
const std::string old_text = "old text\r\n";
constexpr int64_t temp_file_time = 1262347200; // 1 January 2010, noon

enum class lost_file { newer, missing, read_only };

std::string question() {
    return std::string("\"") + lost_name +
           "\" has been modified more recently than its recoverable version\r\n"
           "Do you still want to recover it?\r\n"
           "\r\n"
           "\ty - Yes, discard the current version and recover it.\r\n"
           "\r\n"
           "\tn - No, discard the recoverable version and keep the current version\r\n"
           "\r\n"
           "\tq - Quit without doing anything for this file.\r\n"
           "\r\n"
           "Enter y, n, or q --> \r\n";
}

void check_filter_mode(const std::string& temp_file, const expected_text& expected,
                       input_kind kind) {
    fresh_drives("C");
    program_run run = run_program({"salvage"}, {}, temp_file, kind);
    if (!run.ran)
        return;
    const char* from = kind == input_kind::pipe ? " (pipe)" : " (file)";
    expect_equal((std::string("filter mode: exit status") + from).c_str(), "0",
                 std::to_string(run.status));
    if (!expected.has_header) {
        expect_equal((std::string("filter mode, short header: output") + from).c_str(), "",
                     run.output);
        expect_equal((std::string("filter mode, short header: message") + from).c_str(),
                     "couldn't get header\r\n", run.error);
        return;
    }
    expect_equal((std::string("filter mode: text") + from).c_str(), expected.text, run.output);
    expect_equal((std::string("filter mode: message") + from).c_str(), "", run.error);
}

void check_recovery(const std::string& temp_file, const expected_text& expected, lost_file lost) {
    fresh_drives("C");
    make_folder(drive_path('C', "TMP"));
    write_host_file(drive_path('C', temp_name), temp_file, temp_file_time);
    const std::string lost_path = drive_path('C', lost_name);
    if (lost != lost_file::missing)
        write_host_file(lost_path, old_text, temp_file_time + 3600);
    if (lost == lost_file::read_only)
        chmod(lost_path.c_str(), 0444);

    program_run run = run_program({"salvage", lost_name}, {"TMP=C:\\TMP"}, "y\n");
    expect_equal("recovery: exit status", "0", std::to_string(run.status));
    // Only a lost file that exists can be newer than its temp file.
    expect_equal("recovery: question", lost == lost_file::missing ? "" : question(), run.output);

    std::string message;
    bool written = false;
    bool deleted = true;
    if (!expected.has_header) {
        message = std::string(lost_name) + ": bad header in tmp file\r\n";
    } else if (!expected.complete) {
        message = std::string(lost_name) + ": bad data block in tmp file\r\n";
    } else if (lost == lost_file::read_only) {
        message = std::string(lost_name) + ": Permission denied\r\n";
        deleted = false;
    } else {
        written = true;
    }
    expect_equal("recovery: message", message, run.error);

    std::string now;
    bool lost_there = read_host_file(lost_path, now);
    if (written)
        expect_equal("recovery: the lost file holds the whole text", expected.text,
                     lost_there ? now : "(no file)");
    else if (lost == lost_file::missing)
        expect_equal("recovery: no lost file is made", "(no file)", lost_there ? now : "(no file)");
    else
        expect_equal("recovery: the lost file is unchanged", old_text,
                     lost_there ? now : "(no file)");

    std::string kept;
    bool temp_there = read_host_file(drive_path('C', temp_name), kept);
    expect_equal("recovery: the temp file is deleted only where due", deleted ? "deleted" : "kept",
                 temp_there ? "kept" : "deleted");
    if (temp_there)
        expect_equal("recovery: a kept temp file is unchanged", temp_file, kept);

    // Nothing else appears on the drive.
    std::vector<std::string> entries = entries_below(drive_path('C'));
    std::string listed;
    for (const std::string& entry : entries)
        listed += entry + " ";
    std::string expected_listing = std::string(lost_there ? "NOTES.TXT " : "") + "TMP " +
                                   (temp_there ? "TMP/zor70000.002 " : "");
    expect_equal("recovery: the drive holds only the two files", expected_listing, listed);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string temp_file(reinterpret_cast<const char*>(data), size);
    const expected_text expected = expect_text(temp_file);
    check_filter_mode(temp_file, expected, input_kind::file);
    check_filter_mode(temp_file, expected, input_kind::pipe);
    check_recovery(temp_file, expected, lost_file::newer);
    check_recovery(temp_file, expected, lost_file::missing);
    check_recovery(temp_file, expected, lost_file::read_only);
    return 0;
}
