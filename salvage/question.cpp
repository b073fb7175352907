/*
 * Writes the question once, then reads standard input a byte at a time until a byte decides or the
 * input gives out.
 */
#include "question.h"

#include "data_segment.h"
#include "dos_calls.h"
#include "text_stream.h"

namespace {

// One byte long, so that a read takes no more than one character and leaves the rest for later
// questions.
DOS_DATA dos_buffer<1> answer_byte;

void write_question(const char* lost_file) {
    text_stream& out = console_output();
    put_string(out, "\"");
    put_string(out, lost_file);
    put_string(out, "\" has been modified more recently than its recoverable version\n");
    put_string(out, "Do you still want to recover it?\n\n");
    put_string(out, "\ty - Yes, discard the current version and recover it.\n\n");
    put_string(out, "\tn - No, discard the recoverable version and keep the current version\n\n");
    put_string(out, "\tq - Quit without doing anything for this file.\n\n");
    put_string(out, "Enter y, n, or q --> \n");
    // Standard output is buffered: without this the read could wait for an answer to a question
    // not yet shown.
    flush(out);
}

} // namespace

answer ask_to_recover_newer(const char* lost_file) {
    write_question(lost_file);
    for (;;) {
        dos_result got = dos_read(standard_input, span_of(answer_byte));
        if (!got.ok() || got.value == 0)
            return answer::quit;
        switch (answer_byte.bytes[0]) {
        case 'y':
        case 'Y':
            return answer::yes;
        case 'n':
        case 'N':
            return answer::no;
        case 'q':
        case 'Q':
            return answer::quit;
        // Other bytes are skipped without asking again: after "y\r\n", the next question passes
        // over the CR and LF left behind.
        default:
            break;
        }
    }
}
