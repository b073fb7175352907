#include "report.h"

#include "error_text.h"
#include "text_stream.h"

void report(const char* name, const char* message) {
    // Standard error is unbuffered: the line is gathered first and handed to MS-DOS in one
    // write, whole.
    text_stream& err = console_error();
    err.unbuffered = false;
    put_string(err, name);
    put_string(err, ": ");
    put_string(err, message);
    put_string(err, "\n");
    err.unbuffered = true;
    flush(err);
}

void report_system_error(const char* name, dos_error error) {
    report(name, error_text(error));
}
