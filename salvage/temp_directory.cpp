/*
 * Pairs the text from an environment variable or option with its own refusal message, then copies
 * it into the shared temp_directory buffer that the rest of the program reads.
 */
#include "temp_directory.h"

#include "buffers.h"
#include "program.h"
#include "report.h"
#include "text.h"

temp_directory_value temp_directory_from_environment() {
    if (const char* tmp = environment_value("TMP"))
        return temp_directory_value{tmp, "temp directory from TMP is longer than 29 characters"};
    return temp_directory_value{environment_value("TEMP"),
                                "temp directory from TEMP is longer than 29 characters"};
}

temp_directory_value temp_directory_from_option(const char* text) {
    return temp_directory_value{text, "temp directory from -d is longer than 29 characters"};
}

bool set_temp_directory(temp_directory_value value, const char* program_name) {
    // Cleared before the checks, so a null or refused value leaves an empty string, not an earlier
    // directory.
    temp_directory.bytes[0] = '\0';
    if (value.text == nullptr)
        return true;
    size_t length = text_length(value.text);
    if (length > temp_directory_limit) {
        report(program_name, value.too_long);
        return false;
    }
    // The bound is inclusive so that the terminating NUL is copied too.
    for (size_t i = 0; i <= length; ++i)
        temp_directory.bytes[i] = value.text[i];
    return true;
}
