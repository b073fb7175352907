/*
 * Builds the path in two steps: the name is formatted into a small local buffer, then joined to
 * the directory in the caller's buffer. Both steps append through path_builder, which keeps the
 * string terminated after each character.
 */
#include "temp_file_name.h"

#include "name_characters.h"
#include "text.h"

namespace {

bool counts_in_checksum(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.';
}

// Needs a length of at least 1, which temp_directory_path tests before calling.
bool ends_in_separator(const char* directory, size_t length) {
    char last = directory[length - 1];
    return last == ':' || is_separator(last);
}

// Appends to a NUL-terminated string in a buffer, never past its last byte.
struct path_builder {
    char* bytes;
    size_t capacity;
    size_t length;

    void add(char c) {
        // One byte stays reserved for the NUL: a 16-byte buffer takes 15 characters, and further
        // ones are dropped.
        if (length + 1 < capacity)
            bytes[length++] = c;
        bytes[length] = '\0';
    }
    void add(const char* text) {
        for (; *text != '\0'; ++text)
            add(*text);
    }
    // Lowercase hexadecimal, zero-filled to at least `min_digits` ("%04x").
    void add_hex(uint32_t value, int min_digits) {
        char digits[hex_digits_room];
        format_hex(value, min_digits, hex_case::lower, digits);
        add(digits);
    }
};

} // namespace

// Scans backwards and stops at the first character outside the set, so a directory in front does
// not count: "C:\A.B" gives 65 + 46 + 66 = 177, and 177 % 16 = 1.
unsigned name_checksum(const char* name) {
    unsigned sum = 0;
    for (size_t i = text_length(name); i > 0 && counts_in_checksum(name[i - 1]); --i)
        sum += static_cast<unsigned char>(name[i - 1]);
    return sum % 16;
}

void temp_directory_path(const char* temp_directory, const char* name, temp_path_buffer& path) {
    path_builder out{path.bytes, path.size, 0};
    out.add(temp_directory);
    if (out.length > 0 && !ends_in_separator(path.bytes, out.length))
        out.add('\\');
    out.add(name);
}

void temp_file_name(const char* temp_directory, const char* lost_file, uint16_t serial_number,
                    uint16_t device_number, temp_path_buffer& path) {
    // "zor%x%04x.%03x"
    char name[16];
    path_builder out{name, sizeof name, 0};
    out.add("zor");
    out.add_hex(name_checksum(lost_file), 1);
    out.add_hex(serial_number, 4);
    out.add('.');
    // Three digits are a minimum: device number 0x1234 takes four, making a 13-character name that
    // still fits.
    out.add_hex(device_number, 3);
    temp_directory_path(temp_directory, name, path);
}
