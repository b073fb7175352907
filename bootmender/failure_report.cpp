#include "failure_report.h"

#include "continue_dialogue.h"
#include "dos_calls.h"
#include "io_sys.h"
#include "text_stream.h"

namespace {

constexpr uint8_t failure_status = 255;

const char* error_code_name(dos_error code) {
    switch (code) {
    case dos_file_not_found:
        return "File not found";
    case dos_path_not_found:
        return "Path not found";
    case dos_too_many_open_files:
        return "Too many open files";
    case dos_access_denied:
        return "Access denied";
    default:
        return nullptr;
    }
}

const char* function_name(uint8_t function) {
    switch (function) {
    case dos_function::create:
        return "Create";
    case dos_function::open:
        return "Open";
    case dos_function::close:
        return "Close";
    case dos_function::read:
        return "Read";
    case dos_function::write:
        return "Write";
    default:
        return nullptr;
    }
}

// How the last line names a refusal.
constexpr const char refusal_kind[] = "DOS error";

// A file error is explained by one line, and the last line names its kind in the same words,
// except that it spells the end of a file without the hyphens.
struct file_error_wording {
    const char* explanation;
    const char* kind; // nullptr: as the explanation
};

// In the order of file_error.
constexpr file_error_wording file_error_words[] = {
    {"End-of-file", "End of file"},
    {"Disc full", nullptr},
    {"Disc write error", nullptr},
};

const file_error_wording& wording_of(file_error error) {
    return file_error_words[static_cast<int>(error)];
}

const char* place_text(failure_place place) {
    switch (place) {
    case failure_place::opening:
        return "opening IO.SYS";
    case failure_place::creating:
        return "creating the missing IO.SYS";
    case failure_place::testing_for_bytes:
        return "checking whether IO.SYS is empty";
    case failure_place::closing_empty_file:
        return "closing the empty IO.SYS";
    case failure_place::deleting_empty_file:
        return "deleting the empty IO.SYS";
    case failure_place::seeking_byte_pair:
        return "moving to a byte pair of IO.SYS";
    case failure_place::reading_byte_pair:
        return "reading a byte pair of IO.SYS";
    case failure_place::seeking_patch:
        return "moving back to the byte pair to patch";
    case failure_place::writing_patch:
        return "writing the patch to IO.SYS";
    case failure_place::closing:
        return "closing IO.SYS";
    }
    return "working on IO.SYS";
}

// What standard output holds goes first, so that the report follows the lines before it;
// then the line end that every report begins with.
text_stream& begin_report() {
    flush(console_output());
    text_stream& err = console_error();
    put_string(err, "\n");
    return err;
}

// The file's name, and the last line up to its end: the kind of failure and where it arose.
void name_kind_and_place(text_stream& err, const char* kind, failure_place place) {
    put_string(err, io_sys_name.bytes);
    put_string(err, "\n");
    put_string(err, kind);
    put_string(err, " while ");
    put_string(err, place_text(place));
}

// The code in two characters, a blank standing for a missing tens digit.
void put_error_code(text_stream& out, dos_error code) {
    if (code < 10)
        put_char(out, ' ');
    put_decimal(out, code);
}

void report_refusal(dos_error code, uint8_t function, failure_place place) {
    text_stream& err = begin_report();
    put_string(err, " DOS error code: ");
    put_error_code(err, code);
    if (const char* name = error_code_name(code)) {
        put_char(err, ' ');
        put_string(err, name);
    }
    put_string(err, "\n  from function: ");
    put_hex_upper(err, function, 2);
    if (const char* name = function_name(function)) {
        put_char(err, ' ');
        put_string(err, name);
    }
    put_string(err, "\n\n");
    name_kind_and_place(err, refusal_kind, place);
    put_string(err, ".\n");
}

// The line that explains the file error, the file's name and the last line up to its end.
void put_file_error(text_stream& err, file_error error, failure_place place) {
    const file_error_wording& words = wording_of(error);
    put_string(err, words.explanation);
    put_string(err, "\n");
    name_kind_and_place(err, words.kind != nullptr ? words.kind : words.explanation, place);
}

[[noreturn]] void end_run() {
    flush(console_output());
    dos_exit(failure_status);
}

} // namespace

void end_with_refusal(dos_error code, uint8_t function, failure_place place) {
    report_refusal(code, function, place);
    end_run();
}

void end_with_file_error(file_error error, failure_place place) {
    text_stream& err = begin_report();
    put_file_error(err, error, place);
    put_string(err, ".\n");
    end_run();
}

void end_half_patched(int32_t offset) {
    text_stream& err = begin_report();
    put_file_error(err, file_error::disc_write_error, failure_place::writing_patch);
    put_string(err, "; IO.SYS may be half patched at ");
    put_hex_upper(err, static_cast<uint32_t>(offset), 4);
    put_string(err, "h.\n");
    end_run();
}

void report_refusal_and_ask(dos_error code, uint8_t function, failure_place place) {
    report_refusal(code, function, place);
    if (!can_ask_to_continue() || !ask_to_continue())
        end_run();
}
