// Settling the temp directory: TMP, else TEMP, with -d overriding both.
#pragma once

// A candidate value, and the refusal that names where it came from should it not fit; no
// text when neither variable is defined, which leaves the temp directory empty: the current
// directory.
struct temp_directory_value {
    const char* text;
    const char* too_long;
};

temp_directory_value temp_directory_from_environment();
temp_directory_value temp_directory_from_option(const char* text);

// Copies the value into the temp directory. A value longer than the buffer holds is refused
// with one line on standard error, and the temp directory stays unset: gives false.
bool set_temp_directory(temp_directory_value value, const char* program_name);
