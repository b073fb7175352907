/*
 * Checks a name from left to right by measuring its runs of hexadecimal digits; a terminating NUL
 * ends a run, so a short name is not read past its end.
 */
#include "temp_file_shape.h"

#include <cstddef>

#include "name_characters.h"

namespace {

bool is_hex_digit(char c) {
    char u = upper(c);
    return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'F');
}

// The count of hexadecimal digits from `at` on.
size_t hex_run(const char* at) {
    size_t count = 0;
    while (is_hex_digit(at[count]))
        ++count;
    return count;
}

} // namespace

bool has_temp_file_shape(const char* name) {
    if (upper(name[0]) != 'Z' || upper(name[1]) != 'O' || upper(name[2]) != 'R')
        return false;
    // ZOR70000.002 gives a run of 5, the point, then a run of 3 that reaches the NUL.
    size_t digits = hex_run(name + 3);
    if (digits < 5 || name[3 + digits] != '.')
        return false;
    const char* extension = name + 3 + digits + 1;
    size_t extension_digits = hex_run(extension);
    return extension_digits >= 3 && extension[extension_digits] == '\0';
}
