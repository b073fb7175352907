#include "temp_directory.h"

#include "buffers.h"
#include "program.h"
#include "text.h"
#include "text_stream.h"

temp_directory_value temp_directory_from_environment() {
    if (const char* tmp = environment_value("TMP"))
        return temp_directory_value{tmp, "TMP"};
    return temp_directory_value{environment_value("TEMP"), "TEMP"};
}

bool set_temp_directory(temp_directory_value value, const char* program_name) {
    temp_directory.bytes[0] = '\0';
    if (value.text == nullptr)
        return true;
    size_t length = text_length(value.text);
    if (length > temp_directory_limit) {
        text_stream& err = console_error();
        put_string(err, program_name);
        put_string(err, ": temp directory from ");
        put_string(err, value.source);
        put_string(err, " is longer than 29 characters\n");
        return false;
    }
    for (size_t i = 0; i <= length; ++i)
        temp_directory.bytes[i] = value.text[i];
    return true;
}
