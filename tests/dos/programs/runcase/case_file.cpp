/*
 * Cuts a case file into strings in place: the description's pointers lead into the one static
 * buffer, so reading a second case file would overwrite the strings of the first.
 */
#include "case_file.h"

#include "data_segment.h"
#include "dos_calls.h"

namespace {

DOS_DATA dos_buffer<8192> case_text;

} // namespace

bool read_case_file(const char* name, case_description& description) {
    dos_result opened = dos_open(name_of(name), open_mode::read);
    if (!opened.ok())
        return false;
    // One byte is held back for the NUL put behind the text.
    dos_result read = dos_read(opened.value, span_of(case_text, 0, case_text.size - 1));
    dos_close(opened.value);
    if (!read.ok())
        return false;
    case_text.bytes[read.value] = '\0';

    const char* fixed[6] = {};
    int lines = 0;
    char* line = case_text.bytes;
    for (char* at = case_text.bytes; at < case_text.bytes + read.value; ++at) {
        if (*at != '\n')
            continue;
        *at = '\0';
        if (at > line && at[-1] == '\r')
            at[-1] = '\0';
        if (lines < 6)
            fixed[lines] = line;
        else if (lines - 6 < max_variables)
            description.variables[lines - 6] = line;
        else
            return false;
        ++lines;
        line = at + 1;
    }
    // Only lines ended by a line feed have been counted.
    if (lines < 6)
        return false;
    description.program = fixed[0];
    description.command_tail = fixed[1];
    description.input = fixed[2];
    description.output = fixed[3];
    description.error = fixed[4];
    description.status = fixed[5];
    description.variable_count = lines - 6;
    return true;
}
