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

const char* kind_text(failure_kind kind) {
    switch (kind) {
    case failure_kind::dos_refusal:
        return "DOS error";
    case failure_kind::end_of_file:
        return "End of file";
    case failure_kind::disc_full:
        return "Disc full";
    case failure_kind::disc_write_error:
        return "Disc write error";
    }
    return "Failure";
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

// The code in two characters, a blank standing for a missing tens digit.
void put_error_code(text_stream& out, dos_error code) {
    if (code < 10)
        put_char(out, ' ');
    put_decimal(out, code);
}

void put_refusal(text_stream& out, dos_error code, uint8_t function) {
    put_string(out, " DOS error code: ");
    put_error_code(out, code);
    if (const char* name = error_code_name(code)) {
        put_char(out, ' ');
        put_string(out, name);
    }
    put_string(out, "\n  from function: ");
    put_hex_upper(out, function, 2);
    if (const char* name = function_name(function)) {
        put_char(out, ' ');
        put_string(out, name);
    }
    put_string(out, "\n\n");
}

[[noreturn]] void end_run() {
    flush(console_output());
    dos_exit(failure_status);
}

} // namespace

void report_failure(failure_kind kind, dos_error code, uint8_t function, failure_place place) {
    flush(console_output());
    text_stream& err = console_error();
    put_string(err, "\n");
    switch (kind) {
    case failure_kind::dos_refusal:
        put_refusal(err, code, function);
        break;
    case failure_kind::end_of_file:
        put_string(err, "End-of-file\n");
        break;
    case failure_kind::disc_full:
        put_string(err, "Disc full\n");
        break;
    case failure_kind::disc_write_error:
        put_string(err, "Disc write error\n");
        break;
    }
    put_string(err, io_sys_name.bytes);
    put_string(err, "\n");
    put_string(err, kind_text(kind));
    put_string(err, " while ");
    put_string(err, place_text(place));
    put_string(err, ".\n");
}

void end_with_failure(failure_kind kind, dos_error code, uint8_t function, failure_place place) {
    report_failure(kind, code, function, place);
    end_run();
}

void report_refusal_and_ask(dos_error code, uint8_t function, failure_place place) {
    report_failure(failure_kind::dos_refusal, code, function, place);
    if (!can_ask_to_continue() || !ask_to_continue())
        end_run();
}
