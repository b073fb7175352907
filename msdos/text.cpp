/*
 * Measures and compares strings and writes hexadecimal digits into the caller's array, with no
 * allocation.
 */
#include "text.h"

size_t text_length(const char* text) {
    size_t length = 0;
    while (text[length] != '\0')
        ++length;
    return length;
}

bool same_text(const char* a, const char* b) {
    for (; *a == *b; ++a, ++b)
        if (*a == '\0')
            return true;
    return false;
}

size_t format_hex(uint32_t value, int min_digits, hex_case letters,
                  char (&digits)[hex_digits_room]) {
    const char* symbols = letters == hex_case::upper ? "0123456789ABCDEF" : "0123456789abcdef";
    // Starts at 1, so that zero still gets a digit.
    size_t count = 1;
    for (uint32_t rest = value >> 4; rest != 0; rest >>= 4)
        ++count;
    const size_t most = hex_digits_room - 1;
    if (min_digits > static_cast<int>(count))
        count = min_digits < static_cast<int>(most) ? static_cast<size_t>(min_digits) : most;
    digits[count] = '\0';
    // Filled from the last digit back: 0x1A5 with min_digits 4 gives "01A5", the zero coming from
    // the value once it is used up.
    for (size_t i = count; i > 0; --i, value >>= 4)
        digits[i - 1] = symbols[value & 0x0F];
    return count;
}
