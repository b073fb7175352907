/*
 * Maps DOS error codes to fixed message text. The predicate gathers the codes for names that lead
 * nowhere; the text function asks it first, so its switch holds only the remaining codes.
 */
#include "error_text.h"

bool is_no_such_file(dos_error error) {
    return error == dos_file_not_found || error == dos_path_not_found ||
           error == dos_no_more_files || error == dos_invalid_drive;
}

const char* error_text(dos_error error) {
    if (is_no_such_file(error))
        return "No such file or directory";
    switch (error) {
    case dos_too_many_open_files:
        return "Too many open files";
    case dos_access_denied:
    case dos_invalid_access:
    case dos_write_protected:
    case dos_sharing_violation:
        return "Permission denied";
    case dos_invalid_handle:
        return "Bad file descriptor";
    case dos_insufficient_memory:
        return "Not enough memory";
    case dos_disk_full:
        return "No space left on device";
    case dos_file_exists:
        return "File exists";
    case dos_invalid_function:
    case dos_invalid_data:
        return "Invalid argument";
    default:
        // Catches each code without a case above, dos_ok included, so the result is never null.
        return "Input/output error";
    }
}
