// salvage on a temp file of any content and length: as a filter, from a file and from a pipe,
// and in the recovery of a named lost file, newer, missing and read-only (answer y). The same
// temp file again with its blocks moved beyond 32 MiB. Each run must give what the format says
// (expected_text.cpp) or the right message, leave the lost file either as it was or holding
// the whole text, and delete the temp file exactly where it is due.
#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "expected_text.h"
#include "program_run.h"
#include "salvage_question.h"
#include "scratch.h"

namespace {

const char lost_name[] = "NOTES.TXT";
// NOTES.TXT on drive C, serial number 0: name checksum 7, device 2.
const char temp_name[] = "TMP/zor70000.002";
const std::string old_text = "old text\r\n";
constexpr int64_t temp_file_time = 1262347200; // 1 January 2010, noon

constexpr size_t block = 1024;
constexpr uint32_t far_out_shift = 0x8000;

enum class lost_file { newer, missing, read_only };

// The temp file with every listed block number raised by 32768 and every data block moved
// along, so that its blocks lie 32 MiB and more from the start, in a file that is mostly hole.
// Its text and its outcome are those of the original. False when the table is empty or lists
// a number that cannot be raised.
bool moved_far_out(const std::string& temp_file, file_image& moved) {
    if (temp_file.size() < block)
        return false;
    std::string header = temp_file.substr(0, block);
    int listed = 0;
    for (size_t at = 2; at < block; at += 2, ++listed) {
        uint32_t number = static_cast<unsigned char>(header[at]) |
                          static_cast<uint32_t>(static_cast<unsigned char>(header[at + 1])) << 8;
        if (number == 0)
            break;
        if (number >= far_out_shift)
            return false;
        number += far_out_shift;
        header[at] = static_cast<char>(number & 0xFF);
        header[at + 1] = static_cast<char>(number >> 8);
    }
    if (listed == 0)
        return false;
    moved.pieces = {{0, header}};
    if (temp_file.size() > block)
        moved.pieces.push_back({(far_out_shift + 1) * block, temp_file.substr(block)});
    return true;
}

// What is checked, with the variant of the run behind it: "filter mode (pipe): text".
std::string what(const char* check, const char* variant) {
    return std::string(check) + " (" + variant + ")";
}

// Filter mode's line for a text it could not give whole; `shift` is what every block number
// of the temp file was raised by.
std::string filter_mode_message(const expected_text& expected, uint32_t shift) {
    if (expected.lists_no_block)
        return "standard input: the temp file lists no block\r\n";
    if (expected.first_missing_block == 0)
        return "";
    return "standard input: the temp file ends before block " +
           std::to_string(expected.first_missing_block + shift) + "\r\n";
}

void check_filter_mode(const file_image& temp_file, const expected_text& expected, input_kind kind,
                       const char* variant, uint32_t shift = 0) {
    program_run run = run_program({"salvage"}, {}, temp_file, kind);
    if (!run.ran)
        return;
    expect_equal(what("filter mode: exit status", variant).c_str(), "0",
                 std::to_string(run.status));
    if (!expected.has_header) {
        expect_equal(what("filter mode, short header: output", variant).c_str(), "", run.output);
        expect_equal(what("filter mode, short header: message", variant).c_str(),
                     "couldn't get header\r\n", run.error);
        return;
    }
    expect_equal(what("filter mode: text", variant).c_str(), expected.text, run.output);
    expect_equal(what("filter mode: message", variant).c_str(),
                 filter_mode_message(expected, shift), run.error);
}

void check_recovery(const file_image& temp_file, const expected_text& expected, lost_file lost,
                    const char* variant) {
    fresh_drives("C");
    make_folder(drive_path('C', "TMP"));
    write_host_file(drive_path('C', temp_name), temp_file, temp_file_time);
    const std::string lost_path = drive_path('C', lost_name);
    if (lost != lost_file::missing)
        write_host_file(lost_path, old_text, temp_file_time + 3600);
    if (lost == lost_file::read_only)
        chmod(lost_path.c_str(), 0444);

    program_run run = run_program({"salvage", lost_name}, {"TMP=C:\\TMP"}, "y\n");
    expect_equal(what("recovery: exit status", variant).c_str(), "0", std::to_string(run.status));
    // Only a lost file that exists can be newer than its temp file.
    expect_equal(what("recovery: question", variant).c_str(),
                 lost == lost_file::missing ? "" : salvage_question(lost_name), run.output);

    std::string message;
    bool written = false;
    bool deleted = true;
    // An incomplete temp file is kept as it is: it may be all that points to the text.
    if (!expected.has_header) {
        message = std::string(lost_name) + ": bad header in tmp file\r\n";
        deleted = false;
    } else if (!expected.complete) {
        message = std::string(lost_name) + ": bad data block in tmp file\r\n";
        deleted = false;
    } else if (lost == lost_file::read_only) {
        message = std::string(lost_name) + ": Permission denied\r\n";
        deleted = false;
    } else {
        written = true;
    }
    expect_equal(what("recovery: message", variant).c_str(), message, run.error);

    std::string now;
    bool lost_there = read_host_file(lost_path, now);
    if (written)
        expect_equal(what("recovery: the lost file holds the whole text", variant).c_str(),
                     expected.text, lost_there ? now : "(no file)");
    else if (lost == lost_file::missing)
        expect_equal(what("recovery: no lost file is made", variant).c_str(), "(no file)",
                     lost_there ? now : "(no file)");
    else
        expect_equal(what("recovery: the lost file is unchanged", variant).c_str(), old_text,
                     lost_there ? now : "(no file)");

    std::string kept;
    bool temp_there = read_host_file(drive_path('C', temp_name), kept);
    expect_equal(what("recovery: the temp file is deleted only where due", variant).c_str(),
                 deleted ? "deleted" : "kept", temp_there ? "kept" : "deleted");
    if (temp_there)
        expect_equal(what("recovery: a kept temp file is unchanged", variant).c_str(),
                     temp_file.flat(), kept);

    // Nothing else appears on the drive.
    std::vector<std::string> entries = entries_below(drive_path('C'));
    std::string listed;
    for (const std::string& entry : entries)
        listed += entry + " ";
    std::string expected_listing = std::string(lost_there ? "NOTES.TXT " : "") + "TMP " +
                                   (temp_there ? "TMP/zor70000.002 " : "");
    expect_equal(what("recovery: the drive holds only the two files", variant).c_str(),
                 expected_listing, listed);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string temp_file(reinterpret_cast<const char*>(data), size);
    const expected_text expected = expect_text(temp_file);
    fresh_drives("C");
    check_filter_mode(temp_file, expected, input_kind::file, "file");
    check_filter_mode(temp_file, expected, input_kind::pipe, "pipe");
    check_recovery(temp_file, expected, lost_file::newer, "newer lost file");
    check_recovery(temp_file, expected, lost_file::missing, "missing lost file");
    check_recovery(temp_file, expected, lost_file::read_only, "read-only lost file");
    file_image far_out;
    if (moved_far_out(temp_file, far_out)) {
        check_filter_mode(far_out, expected, input_kind::file, "blocks far out", far_out_shift);
        check_recovery(far_out, expected, lost_file::newer, "blocks far out");
    }
    return 0;
}
