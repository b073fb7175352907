#include "continue_dialogue.h"

#include <cstdint>

#include "dos_calls.h"
#include "file_status.h"
#include "text_stream.h"

namespace {

// What function 01h gives once standard input has ended: Ctrl-Z.
constexpr uint8_t end_of_input = 0x1A;

} // namespace

bool can_ask_to_continue() {
    return is_character_device(standard_input) && is_character_device(standard_output);
}

bool ask_to_continue() {
    text_stream& out = console_output();
    put_string(out, "Continue ? (Y/N) ");
    for (;;) {
        flush(out);
        uint8_t key = dos_read_key_with_echo();
        if (key == 'Y' || key == 'y' || key == 'N' || key == 'n' || key == end_of_input) {
            put_string(out, "\n");
            flush(out);
            return key == 'Y' || key == 'y';
        }
        // Take the echoed key back off the screen.
        put_string(out, "\b \b");
    }
}
