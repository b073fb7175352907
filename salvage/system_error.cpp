/*
 * Sends the line as four successive puts, leaving the stream's buffering mode as it was.
 */
#include "system_error.h"

#include "error_text.h"
#include "text_stream.h"

void report_system_error(const char* name, dos_error error) {
    text_stream& err = console_error();
    put_string(err, name);
    put_string(err, ": ");
    put_string(err, error_text(error));
    put_string(err, "\n");
}
