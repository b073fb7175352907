// bootmender from end to end: the dialogue on standard output, the failure reports on
// standard error, the exit status, and IO.SYS afterwards, byte for byte.
#include <cstdio>

#include "io_sys_image.h"
#include "tables.h"

namespace {

// Long enough to hold all three pairs, like a real IO.SYS.
constexpr size_t image_length = 0x1A00;

std::string image(const std::vector<placed_pair>& pairs = {}) {
    return io_sys_image(image_length, pairs);
}

// The seven lines that every run begins with.
std::string opening(const std::string& version, char drive = 'C') {
    return "\r\n"
           "This program fixes a bug in \"raw\" console output on the DEC Rainbow 100.\r\n"
           "It is needed for all versions of Rainbow 100 MS-DOS distributed by DEC.\r\n"
           "It must be run from ALL disks from which MS-DOS is booted up.\r\n"
           "\r\n"
           "You are now running MS-DOS version " +
           version + "\r\nPreparing to patch IO.SYS on drive " + drive + ":\r\n";
}

std::string warning(const std::string& release) {
    return "Strange, this IO.SYS is for MS-DOS " + release +
           " ... I'll attempt to patch it anyway.\r\n";
}

const std::string fixed = "\r\n Fixed! \r\n";
const std::string already_patched = "\r\nThis file has already been patched!\r\n";
const std::string no_file = "\r\nERROR: No file \\IO.SYS on this drive.\r\n";
const std::string needed_only =
    "This program's fix is needed only for DEC Rainbow MS-DOS 2.05, 2.11,\r\n"
    "2.11-1 and DEC's prereleases of 3.10\r\n";
const std::string cannot_identify =
    "\r\nERROR:  Cannot identify this IO.SYS file.\r\n" + needed_only;
const std::string non_dec_release =
    "\r\nThis appears to be a non-DEC release of MS-DOS, version 3.10 or later, such\r\n"
    "as those produced by Suitable Solutions.  These do not have the bug.\r\n" +
    needed_only;

const std::string refused_open = "\r\n"
                                 " DOS error code:  5 Access denied\r\n"
                                 "  from function: 3D Open\r\n"
                                 "\r\n"
                                 "\\IO.SYS\r\n"
                                 "DOS error while opening IO.SYS.\r\n";
const std::string end_of_file = "\r\n"
                                "End-of-file\r\n"
                                "\\IO.SYS\r\n"
                                "End of file while reading a byte pair of IO.SYS.\r\n";

drive_file io_sys(const std::string& bytes, uint8_t attributes = 0x07) {
    return file_with_attributes("IO.SYS", bytes, attributes);
}

scenario bootmender_run(const std::string& name, const std::string& version,
                        const std::vector<drive_file>& before) {
    scenario s;
    s.name = name;
    s.program = "bootmender";
    s.version = version;
    s.before = before;
    return s;
}

// A run that ends with one of the program's own outcomes, IO.SYS left as `after`.
scenario outcome_row(const std::string& name, const std::string& version, const std::string& before,
                     const std::string& after, const std::string& ending) {
    scenario s = bootmender_run(name, version, {io_sys(before)});
    s.expected_output = opening(version) + ending;
    s.expected_files = {io_sys(after)};
    return s;
}

// A run that a failure report ends: IO.SYS keeps its bytes and the attributes 00h (and on an
// image drive the archive bit, once the pair was written).
scenario failure_row(const std::string& name, const std::string& version, const std::string& before,
                     const std::string& report) {
    scenario s = bootmender_run(name, version, {io_sys(before)});
    s.expected_output = opening(version);
    s.expected_error = report;
    s.expected_status = 255;
    s.expected_files = {io_sys(before, 0x00)};
    return s;
}

// The README's example, a 2.05 IO.SYS patched under 2.11 on drive A, and the same disk
// treated a second time.
void add_the_example(std::vector<scenario>& rows) {
    std::string unpatched = image({unpatched_at(offset_205)});
    std::string patched = image({patched_at(offset_205)});

    scenario first =
        bootmender_run("example_2_05_file_under_2_11_on_drive_A", "2.11", {io_sys(unpatched)});
    first.drives = "A";
    first.current_drive = 'A';
    // Spelled out in full once, as a user sees it; the second run differs in its last line.
    const std::string example_opening =
        "\r\n"
        "This program fixes a bug in \"raw\" console output on the DEC Rainbow 100.\r\n"
        "It is needed for all versions of Rainbow 100 MS-DOS distributed by DEC.\r\n"
        "It must be run from ALL disks from which MS-DOS is booted up.\r\n"
        "\r\n"
        "You are now running MS-DOS version 2.11\r\n"
        "Preparing to patch IO.SYS on drive A:\r\n"
        "Strange, this IO.SYS is for MS-DOS 2.05 ... I'll attempt to patch it anyway.\r\n"
        "\r\n";
    first.expected_output = example_opening + " Fixed! \r\n";
    first.expected_files = {io_sys(patched)};
    rows.push_back(first);

    scenario second = first;
    second.name = "example_run_a_second_time";
    second.before = {io_sys(patched)};
    second.expected_output = example_opening + "This file has already been patched!\r\n";
    rows.push_back(second);

    scenario on_terminal = first;
    on_terminal.name = "example_on_a_terminal";
    on_terminal.input_from = input_kind::terminal;
    on_terminal.in_dosbox = false;
    rows.push_back(on_terminal);
}

// The program reads no arguments: only a first argument of exactly --help, -h or --version is
// the host's to answer (help_and_version_test.cpp), and every other one changes nothing.
void add_arguments(std::vector<scenario>& rows) {
    for (const auto& [label, arguments] :
         {std::pair<std::string, std::vector<std::string>>{"_H", {"-H"}},
          {"_help_behind_another", {"x", "--help"}},
          {"_upper_case_help", {"--HELP"}}}) {
        scenario s =
            outcome_row("arguments" + label + "_are_not_read", "2.11",
                        image({unpatched_at(offset_211)}), image({patched_at(offset_211)}), fixed);
        s.arguments = arguments;
        rows.push_back(s);
    }
}

// Every running version against a file of each release, unpatched and patched: the warning
// comes whenever the two versions differ.
void add_releases_under_each_version(std::vector<scenario>& rows) {
    struct release {
        std::string version;
        std::string label;
        size_t offset;
    };
    const release releases[] = {
        {"2.05", "2_05", offset_205}, {"2.11", "2_11", offset_211}, {"3.10", "3_10", offset_310}};
    const release running[] = {
        {"2.05", "2_05", 0}, {"2.11", "2_11", 0}, {"3.10", "3_10", 0}, {"3.30", "3_30", 0}};
    for (const release& run : running) {
        for (const release& file : releases) {
            std::string warned = run.version == file.version ? "" : warning(file.version);
            std::string unpatched = image({unpatched_at(file.offset)});
            std::string patched = image({patched_at(file.offset)});
            rows.push_back(outcome_row("unpatched_" + file.label + "_under_" + run.label,
                                       run.version, unpatched, patched, warned + fixed));
            rows.push_back(outcome_row("patched_" + file.label + "_under_" + run.label, run.version,
                                       patched, patched, warned + already_patched));
        }
    }
}

// Files with more than one pair, or pairs of no class: the pass takes the first recognised
// candidate and changes its two bytes alone.
void add_candidate_order(std::vector<scenario>& rows) {
    for (uint8_t b : {0x56, 0xAC, 0x00}) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%02X", b);
        std::vector<placed_pair> pairs{{offset_205, b, b}, unpatched_at(offset_211)};
        std::vector<placed_pair> mended{{offset_205, b, b}, patched_at(offset_211)};
        rows.push_back(
            outcome_row(std::string("pair_") + hex + "_" + hex + "_at_118F_is_passed_over", "2.11",
                        image(pairs), image(mended), fixed));
    }
    rows.push_back(outcome_row(
        "unpatched_2_11_and_3_10_only_2_11_changes", "3.10",
        image({{offset_205, 0x00, 0x00}, unpatched_at(offset_211), unpatched_at(offset_310)}),
        image({{offset_205, 0x00, 0x00}, patched_at(offset_211), unpatched_at(offset_310)}),
        warning("2.11") + fixed));
    rows.push_back(outcome_row(
        "all_three_unpatched_only_2_05_changes", "3.30",
        image({unpatched_at(offset_205), unpatched_at(offset_211), unpatched_at(offset_310)}),
        image({patched_at(offset_205), unpatched_at(offset_211), unpatched_at(offset_310)}),
        warning("2.05") + fixed));
    std::string patched_before_unpatched =
        image({patched_at(offset_205), unpatched_at(offset_211)});
    rows.push_back(outcome_row("patched_2_05_stops_the_pass_before_unpatched_2_11", "2.05",
                               patched_before_unpatched, patched_before_unpatched,
                               already_patched));
    std::string pair_at_the_end = io_sys_image(offset_310 + 2, {unpatched_at(offset_310)});
    rows.push_back(outcome_row("pair_in_the_last_two_bytes", "3.10", pair_at_the_end,
                               io_sys_image(offset_310 + 2, {patched_at(offset_310)}), fixed));
    std::string half_patched =
        image({{offset_205, 0xAC, 0xAC}, {offset_211, 0x56, 0x56}, {offset_310, 0xAC, 0xAC}});
    rows.push_back(outcome_row("half_patched_pairs_are_not_identified", "2.11", half_patched,
                               half_patched, cannot_identify));
}

// No candidate recognised: the report depends on the running version alone, and IO.SYS
// gets the attributes 07h whatever it had.
void add_not_identified(std::vector<scenario>& rows) {
    std::string none = image();
    rows.push_back(outcome_row("not_identified_under_2_05", "2.05", none, none, cannot_identify));
    rows.push_back(outcome_row("not_identified_under_2_11", "2.11", none, none, cannot_identify));
    rows.push_back(outcome_row("not_identified_under_3_10", "3.10", none, none, non_dec_release));
    rows.push_back(outcome_row("not_identified_under_3_30", "3.30", none, none, non_dec_release));
    rows.push_back(outcome_row("not_identified_under_10_00", "10.00", none, none, non_dec_release));

    scenario plain =
        outcome_row("not_identified_with_no_attributes", "2.11", none, none, cannot_identify);
    plain.before = {io_sys(none, 0x00)};
    rows.push_back(plain);
}

void add_missing_file(std::vector<scenario>& rows) {
    drive_file command;
    command.path = "COMMAND.COM";
    command.bytes = "not touched";

    scenario missing = bootmender_run("no_io_sys", "2.11", {command});
    missing.expected_output = opening("2.11") + no_file;
    missing.expected_files = {command};
    rows.push_back(missing);

    scenario empty = bootmender_run("empty_io_sys_is_deleted", "3.10", {command, io_sys("")});
    empty.expected_output = opening("3.10") + no_file;
    empty.expected_files = {command};
    rows.push_back(empty);
}

// A file that ends before a candidate's first byte cannot be read there.
void add_short_files(std::vector<scenario>& rows) {
    rows.push_back(failure_row("io_sys_of_4000_bytes", "2.11", io_sys_image(4000), end_of_file));
    rows.push_back(
        failure_row("io_sys_ending_at_118F", "2.11", io_sys_image(offset_205), end_of_file));
    rows.push_back(failure_row("io_sys_of_4496_bytes_with_56_at_118F", "2.11",
                               io_sys_image(offset_205 + 1, {unpatched_at(offset_205)}),
                               end_of_file));
    rows.push_back(failure_row("io_sys_ending_after_56_at_13DA", "2.11",
                               io_sys_image(offset_211 + 1, {unpatched_at(offset_211)}),
                               end_of_file));
}

void add_drives_and_attributes(std::vector<scenario>& rows) {
    std::string unpatched_205 = image({unpatched_at(offset_205)});
    std::string unpatched_211 = image({unpatched_at(offset_211)});

    scenario on_b = bootmender_run("current_drive_B", "2.11", {});
    on_b.drives = "AB";
    on_b.current_drive = 'B';
    drive_file on_a = io_sys(unpatched_205);
    on_a.path = "A:IO.SYS";
    on_b.before = {on_a, io_sys(unpatched_211)};
    on_b.expected_output = opening("2.11", 'B') + fixed;
    on_b.expected_files = {on_a, io_sys(image({patched_at(offset_211)}))};
    rows.push_back(on_b);

    scenario archive = outcome_row("attributes_27_become_07", "2.05", unpatched_205,
                                   image({patched_at(offset_205)}), fixed);
    archive.before = {io_sys(unpatched_205, 0x27)};
    rows.push_back(archive);

    // A copy of a boot disk on a host file system may hold the name in lower case.
    scenario lower = outcome_row("lower_case_io_sys", "2.05", unpatched_205,
                                 image({patched_at(offset_205)}), fixed);
    lower.before[0].path = "io.sys";
    lower.expected_files[0].path = "io.sys";
    rows.push_back(lower);

    scenario dos_1 = bootmender_run("dos_1_is_refused", "1.25", {io_sys(unpatched_205, 0x27)});
    dos_1.expected_output = "DOS 2.0 or later required";
    dos_1.expected_files = dos_1.before;
    rows.push_back(dos_1);
}

// An opening that MS-DOS refuses: a folder stands where IO.SYS should be.
void add_refused_opening(std::vector<scenario>& rows) {
    scenario from_file =
        bootmender_run("refused_open_input_from_a_file", "2.11", {folder("IO.SYS")});
    from_file.expected_output = opening("2.11");
    from_file.expected_error = refused_open;
    from_file.expected_status = 255;
    from_file.expected_files = {folder("IO.SYS")};
    rows.push_back(from_file);

    // A character device as input, but output to a file: there is no console to ask on.
    scenario from_null = from_file;
    from_null.name = "refused_open_input_from_the_null_device";
    from_null.input_from = input_kind::null_device;
    rows.push_back(from_null);

    const std::string prompt = "Continue ? (Y/N) ";
    struct answer {
        std::string name;
        std::string keys;
        std::string dialogue; // on the terminal, behind the seven lines
        int reports;
    };
    const answer answers[] = {
        {"N", "N", prompt + "N\r\n", 1},
        {"n_after_other_keys", "x 5n", prompt + "x\b \b \b \b5\b \bn\r\n", 1},
        {"Y_tries_again", "Yn", prompt + "Y\r\n" + prompt + "n\r\n", 2},
        {"y_twice_then_N", "yyN", prompt + "y\r\n" + prompt + "y\r\n" + prompt + "N\r\n", 3},
        {"end_of_input", "\x1A", prompt + "\x1A\r\n", 1},
    };
    for (const answer& a : answers) {
        scenario asked = from_file;
        asked.name = "refused_open_on_a_terminal_" + a.name;
        asked.input_from = input_kind::terminal;
        asked.input = a.keys;
        asked.in_dosbox = false;
        asked.expected_output = opening("2.11") + a.dialogue;
        asked.expected_error.clear();
        for (int i = 0; i < a.reports; ++i)
            asked.expected_error += refused_open;
        rows.push_back(asked);
    }
}

// The host's MS-DOS makes one request of the run fail, named by its function and occurrence on
// a file ("3F@IO.SYS#2", the second read of IO.SYS) or on standard output, which has no name
// ("40#2", the run's second write): with an error code, or, for a write, by writing only the
// first bytes.
scenario with_failing_call(scenario s, const std::string& call, const std::string& setting,
                           const std::string& value) {
    s.environment = {{"MSDOS_FAIL_CALL", call}, {setting, value}};
    s.in_dosbox = false;
    return s;
}

std::string refusal(const std::string& code, const std::string& function,
                    const std::string& place) {
    return "\r\n DOS error code: " + code + "\r\n  from function: " + function +
           "\r\n\r\n\\IO.SYS\r\nDOS error while " + place + ".\r\n";
}

// Failures with the 2.05 file under 2.11: a read tests for a first byte, a position and two
// reads take the pair, a position and a write put the patch, and a close ends the pass.
void add_failures_in_the_pass(std::vector<scenario>& rows) {
    std::string unpatched = image({unpatched_at(offset_205)});
    std::string patched = image({patched_at(offset_205)});
    struct failure {
        std::string name;
        std::string call;
        std::string setting;
        std::string value;
        bool warned; // the warning was written before the failure
        std::string report;
    };
    const failure failures[] = {
        {"refused_first_read", "3F@IO.SYS#1", "MSDOS_FAIL_ERROR", "5", false,
         refusal(" 5 Access denied", "3F Read", "checking whether IO.SYS is empty")},
        {"refused_seek", "42@IO.SYS#1", "MSDOS_FAIL_ERROR", "6", false,
         refusal(" 6", "42", "moving to a byte pair of IO.SYS")},
        {"refused_read", "3F@IO.SYS#2", "MSDOS_FAIL_ERROR", "5", false,
         refusal(" 5 Access denied", "3F Read", "reading a byte pair of IO.SYS")},
        {"refused_read_of_the_second_byte", "3F@IO.SYS#3", "MSDOS_FAIL_ERROR", "31", false,
         refusal("31", "3F Read", "reading a byte pair of IO.SYS")},
        {"refused_seek_for_the_patch", "42@IO.SYS#2", "MSDOS_FAIL_ERROR", "6", true,
         refusal(" 6", "42", "moving back to the byte pair to patch")},
        {"refused_write", "40@IO.SYS#1", "MSDOS_FAIL_ERROR", "5", true,
         refusal(" 5 Access denied", "40 Write", "writing the patch to IO.SYS")},
        {"disc_full", "40@IO.SYS#1", "MSDOS_FAIL_WRITE", "0", true,
         "\r\nDisc full\r\n\\IO.SYS\r\nDisc full while writing the patch to IO.SYS.\r\n"},
    };
    for (const failure& f : failures) {
        scenario s = failure_row(f.name, "2.11", unpatched, f.report);
        if (f.warned)
            s.expected_output += warning("2.05");
        rows.push_back(with_failing_call(s, f.call, f.setting, f.value));
    }

    // MS-DOS took the first byte alone: the pair as delivered is written back over it.
    const std::string write_error = "\r\nDisc write error\r\n\\IO.SYS\r\n"
                                    "Disc write error while writing the patch to IO.SYS";
    scenario partial = failure_row("disc_write_error", "2.11", unpatched, write_error + ".\r\n");
    partial.expected_output += warning("2.05");
    partial.expected_files_on_image = {io_sys(unpatched, 0x20)};
    rows.push_back(with_failing_call(partial, "40@IO.SYS#1", "MSDOS_FAIL_WRITE", "1"));

    // The write-back is cut short too, as the write of the pair was: the report names the
    // candidate that may be left half patched.
    std::string unpatched_310 = image({unpatched_at(offset_310)});
    scenario cut_again =
        failure_row("disc_write_error_and_the_write_back_cut_short", "3.10", unpatched_310,
                    write_error + "; IO.SYS may be half patched at 1469h.\r\n");
    cut_again = with_failing_call(cut_again, "40@IO.SYS#1", "MSDOS_FAIL_WRITE", "1");
    cut_again.environment.push_back({"MSDOS_FAIL_AGAIN", "40@IO.SYS#2"});
    cut_again.expected_files_on_image = {io_sys(unpatched_310, 0x20)};
    rows.push_back(cut_again);

    // The patch is in place, but the run ends before the attributes are set again.
    scenario closing = failure_row("refused_close", "2.11", unpatched,
                                   refusal(" 6", "3E Close", "closing IO.SYS"));
    closing.expected_output += warning("2.05") + fixed;
    closing.expected_files = {io_sys(patched, 0x00)};
    closing.expected_files_on_image = {io_sys(patched, 0x20)};
    rows.push_back(with_failing_call(closing, "3E@IO.SYS#1", "MSDOS_FAIL_ERROR", "6"));
}

// Each line reaches standard output before the next file operation, not at the end of the
// run: a standard output that fills up at a later line still holds the lines before it. With
// the 2.05 file under 2.11, the second write is the warning and the fourth " Fixed! ".
void add_output_in_step_order(std::vector<scenario>& rows) {
    struct full_at {
        std::string name;
        std::string call;
        std::string kept;
    };
    const full_at rows_full_at[] = {
        {"standard_output_full_at_the_warning_keeps_the_seven_lines", "40#2", ""},
        {"standard_output_full_at_fixed_keeps_the_warning", "40#4", warning("2.05")},
    };
    for (const full_at& f : rows_full_at) {
        scenario s = outcome_row(f.name, "2.11", image({unpatched_at(offset_205)}),
                                 image({patched_at(offset_205)}), "");
        s.expected_output += f.kept;
        rows.push_back(with_failing_call(s, f.call, "MSDOS_FAIL_WRITE", "0"));
    }
}

void add_failures_of_the_opening(std::vector<scenario>& rows) {
    std::string unpatched = image({unpatched_at(offset_310)});
    // An MS-DOS 3 without sharing modes answers the shared opening with error 1.
    rows.push_back(with_failing_call(outcome_row("no_sharing_modes_opens_again", "3.10", unpatched,
                                                 image({patched_at(offset_310)}), fixed),
                                     "3D42@IO.SYS#1", "MSDOS_FAIL_ERROR", "1"));
    rows.push_back(with_failing_call(failure_row("sharing_violation", "3.30", unpatched,
                                                 refusal("32", "3D Open", "opening IO.SYS")),
                                     "3D42@IO.SYS#1", "MSDOS_FAIL_ERROR", "32"));
    rows.push_back(
        with_failing_call(failure_row("error_1_before_3_00_is_not_retried", "2.11", unpatched,
                                      refusal(" 1", "3D Open", "opening IO.SYS")),
                          "3D@IO.SYS#1", "MSDOS_FAIL_ERROR", "1"));
    // Creating the file would empty it: an IO.SYS that is there is never created over.
    rows.push_back(with_failing_call(
        failure_row("file_not_found_for_an_io_sys_that_is_there", "2.11", unpatched,
                    refusal(" 2 File not found", "3D Open", "opening IO.SYS")),
        "3D@IO.SYS#1", "MSDOS_FAIL_ERROR", "2"));
}

// Where IO.SYS is missing, a directory search confirms it and it is created; where it is
// empty, a read finds no byte, and it is closed and deleted.
void add_failures_with_the_missing_file(std::vector<scenario>& rows) {
    scenario create = bootmender_run("refused_create", "2.11", {});
    create.expected_output = opening("2.11");
    create.expected_error = refusal(" 5 Access denied", "3C Create", "creating the missing IO.SYS");
    create.expected_status = 255;
    rows.push_back(with_failing_call(create, "3C@IO.SYS#1", "MSDOS_FAIL_ERROR", "5"));

    scenario close = bootmender_run("refused_close_of_the_empty_file", "2.11", {io_sys("")});
    close.expected_output = opening("2.11") + no_file;
    close.expected_error = refusal(" 6", "3E Close", "closing the empty IO.SYS");
    close.expected_status = 255;
    close.expected_files = {io_sys("", 0x00)};
    rows.push_back(with_failing_call(close, "3E@IO.SYS#1", "MSDOS_FAIL_ERROR", "6"));

    scenario remove = close;
    remove.name = "refused_delete";
    remove.expected_error = refusal(" 5 Access denied", "41", "deleting the empty IO.SYS");
    rows.push_back(with_failing_call(remove, "41@IO.SYS#1", "MSDOS_FAIL_ERROR", "5"));

    // Y leaves the empty file and ends the run as if it had gone.
    scenario kept = remove;
    kept.name = "refused_delete_on_a_terminal_Y_keeps_the_file";
    kept.input_from = input_kind::terminal;
    kept.input = "Y";
    kept.expected_output += "Continue ? (Y/N) Y\r\n";
    kept.expected_status = 0;
    rows.push_back(with_failing_call(kept, "41@IO.SYS#1", "MSDOS_FAIL_ERROR", "5"));

    scenario ended = kept;
    ended.name = "refused_delete_on_a_terminal_N";
    ended.input = "N";
    ended.expected_output = opening("2.11") + no_file + "Continue ? (Y/N) N\r\n";
    ended.expected_status = 255;
    rows.push_back(with_failing_call(ended, "41@IO.SYS#1", "MSDOS_FAIL_ERROR", "5"));
}

// A fault aimed at a function that MS-DOS answers without an error code is not made: a failed
// 30h would read as MS-DOS 1, a failed 19h as drive B, and a failed 4Ch after a failure report
// would let the run end with status 0.
void add_faults_that_are_not_made(std::vector<scenario>& rows) {
    std::string unpatched = image({unpatched_at(offset_205)});
    for (const char* call : {"30#1", "19#1"}) {
        std::string name = call;
        name.replace(name.find('#'), 1, "_");
        rows.push_back(
            with_failing_call(outcome_row("a_fault_aimed_at_" + name + "_is_not_made", "2.05",
                                          unpatched, image({patched_at(offset_205)}), fixed),
                              call, "MSDOS_FAIL_ERROR", "1"));
    }
    rows.push_back(with_failing_call(failure_row("a_fault_aimed_at_the_exit_is_not_made", "2.11",
                                                 io_sys_image(4000), end_of_file),
                                     "4C#1", "MSDOS_FAIL_ERROR", "1"));
}

} // namespace

std::vector<scenario> bootmender_scenarios() {
    std::vector<scenario> rows;
    add_the_example(rows);
    add_arguments(rows);
    add_releases_under_each_version(rows);
    add_candidate_order(rows);
    add_not_identified(rows);
    add_missing_file(rows);
    add_short_files(rows);
    add_drives_and_attributes(rows);
    add_refused_opening(rows);
    add_failures_in_the_pass(rows);
    add_failures_of_the_opening(rows);
    add_failures_with_the_missing_file(rows);
    add_output_in_step_order(rows);
    add_faults_that_are_not_made(rows);
    return rows;
}
