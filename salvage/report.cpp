/*
 * Composes each line for the console error stream in two halves, so that report_block can put a
 * number between them. The first half switches the stream to gathering and the second switches it
 * back, so each line begun must also be ended.
 */
#include "report.h"

#include "error_text.h"
#include "text_stream.h"

namespace {

// Standard error is unbuffered: a line is gathered first and handed to MS-DOS in one write,
// whole.
text_stream& begin_line(const char* name, const char* message) {
    text_stream& err = console_error();
    err.unbuffered = false;
    put_string(err, name);
    put_string(err, ": ");
    put_string(err, message);
    return err;
}

void end_line(text_stream& err) {
    put_string(err, "\n");
    err.unbuffered = true;
    flush(err);
}

} // namespace

void report(const char* name, const char* message) {
    end_line(begin_line(name, message));
}

void report_block(const char* name, const char* message, uint16_t block) {
    text_stream& err = begin_line(name, message);
    put_char(err, ' ');
    put_decimal(err, block);
    end_line(err);
}

void report_system_error(const char* name, dos_error error) {
    report(name, error_text(error));
}

void report_drive(char letter, const char* message) {
    char name[] = "drive ?";
    // Index 6 is the '?' behind the six characters of "drive ".
    name[6] = letter;
    report(name, message);
}
