// The one report of a failed file operation on IO.SYS, and what follows it: the end of the
// run with status 255, or for a refused opening or deletion the user's choice to go on.
// MS-DOS fails an operation in one of two ways: it refuses it with an error code, or it
// carries it out with fewer bytes than asked, a file error that it does not report itself.
#pragma once

#include <cstdint>

#include "dos_error.h"

enum class file_error {
    end_of_file,      // a read found no byte
    disc_full,        // a write wrote nothing
    disc_write_error, // a write wrote only part of its bytes
};

// Where in the run a failure arose; the report's last line names it.
enum class failure_place {
    opening,
    creating,
    testing_for_bytes,
    closing_empty_file,
    deleting_empty_file,
    seeking_byte_pair,
    reading_byte_pair,
    seeking_patch,
    writing_patch,
    closing,
};

// Reports that MS-DOS refused `function` with `code`, after what standard output holds so
// far, and ends the run with status 255.
[[noreturn]] void end_with_refusal(dos_error code, uint8_t function, failure_place place);

// Reports the file error and ends the run with status 255.
[[noreturn]] void end_with_file_error(file_error error, failure_place place);

// Reports a write of the patch that took its first byte alone, after which the pair as it
// stood could not be written back either: IO.SYS may be half patched at `offset`. Ends the
// run with status 255.
[[noreturn]] void end_half_patched(int32_t offset);

// Reports a refused opening or deletion and, where standard input and output are both
// character devices, asks whether to go on. Gives when the user answers Y; ends the run with
// status 255 after N, at the end of input, or where it cannot ask.
void report_refusal_and_ask(dos_error code, uint8_t function, failure_place place);
