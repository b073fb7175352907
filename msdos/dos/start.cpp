// Start-up of a .COM program: the MS-DOS version, the environment, the arguments placed in
// the data segment, and the exit, as the host's start-up gives them to the same program.
#include <cstdint>

#include "data_segment.h"
#include "dos_calls.h"
#include "far_memory.h"
#include "int21.h"
#include "program.h"
#include "text_stream.h"

#ifndef DOS_PROGRAM_NAME
#error "DOS_PROGRAM_NAME must give the program's name in upper case, as MS-DOS 2 would show it"
#endif

namespace {

// Fields of the program segment prefix, at the start of the program's segment.
constexpr uint16_t environment_segment_field = 0x2C;
constexpr uint16_t command_tail_length = 0x80;
constexpr uint16_t command_tail_text = 0x81;
constexpr uint16_t command_tail_limit = 127;

// MS-DOS keeps the environment within 32 KiB.
constexpr uint16_t environment_limit = 0x8000;

// The environment that the program sees: as many whole NAME=value strings as fit, then the
// empty string.
DOS_DATA dos_buffer<2048> environment_copy;
// The words of the command tail, each ended by a NUL: never more than the tail's 127 bytes
// and one NUL.
DOS_DATA dos_buffer<command_tail_limit + 1> argument_area;
DOS_DATA dos_buffer<128> program_path;
DOS_DATA dos_buffer<sizeof DOS_PROGRAM_NAME> program_name = {DOS_PROGRAM_NAME};

// argv[0], one per word of the tail (at most 64 words in 127 bytes), and the null pointer.
constexpr int max_arguments = 1 + (command_tail_limit + 1) / 2;
char* argument_list[max_arguments + 1];

uint16_t own_segment() {
    return program_data_segment();
}

// The offset of the first of the two NULs that end the environment block, or
// environment_limit when there are none.
uint16_t environment_end(uint16_t segment) {
    for (uint16_t at = 0; at + 1 < environment_limit; ++at)
        if (far_byte(segment, at) == 0 && far_byte(segment, static_cast<uint16_t>(at + 1)) == 0)
            return at;
    return environment_limit;
}

// Copies the whole strings in front of `end` that fit, and the empty string behind them.
void copy_environment(uint16_t segment, uint16_t end) {
    uint16_t room = environment_copy.size - 1;
    uint16_t kept = 0;
    for (uint16_t at = 0; at <= end && at < room; ++at) {
        environment_copy.bytes[at] = static_cast<char>(far_byte(segment, at));
        if (environment_copy.bytes[at] == '\0')
            kept = static_cast<uint16_t>(at + 1);
    }
    environment_copy.bytes[kept] = '\0';
    program_environment = environment_copy.bytes;
}

// MS-DOS 3 and later put the program's path behind the environment: a word, then the name.
bool copy_program_path(uint16_t segment, uint16_t end) {
    if (end == environment_limit)
        return false;
    uint16_t from = static_cast<uint16_t>(end + 4);
    uint16_t length = 0;
    while (length + 1u < program_path.size) {
        char c = static_cast<char>(far_byte(segment, static_cast<uint16_t>(from + length)));
        if (c == '\0')
            break;
        program_path.bytes[length++] = c;
    }
    program_path.bytes[length] = '\0';
    return length > 0;
}

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// Splits the command tail at blanks and tabs; gives the number of words.
int split_command_tail(char** words) {
    uint16_t psp = own_segment();
    uint16_t length = far_byte(psp, command_tail_length);
    if (length > command_tail_limit)
        length = command_tail_limit;
    int count = 0;
    uint16_t used = 0;
    bool in_word = false;
    for (uint16_t i = 0; i < length; ++i) {
        char c = static_cast<char>(far_byte(psp, static_cast<uint16_t>(command_tail_text + i)));
        if (c == '\r')
            break;
        if (is_blank(c)) {
            if (in_word)
                argument_area.bytes[used++] = '\0';
            in_word = false;
            continue;
        }
        if (!in_word)
            words[count++] = argument_area.bytes + used;
        in_word = true;
        argument_area.bytes[used++] = c;
    }
    if (in_word)
        argument_area.bytes[used] = '\0';
    return count;
}

} // namespace

extern "C" [[noreturn]] void dos_start() {
    dos_version version = dos_get_version();
    argument_list[0] = program_name.bytes;

    // MS-DOS 1 has no environment, no handles and no function 4Ch: the program ends itself.
    if (version.major < 2) {
        program_main(1, argument_list);
        dos_terminate();
    }

    // Segment 0 stands for no environment at all.
    uint16_t environment = far_word(own_segment(), environment_segment_field);
    if (environment != 0) {
        uint16_t end = environment_end(environment);
        copy_environment(environment, end);
        if (version.major >= 3 && copy_program_path(environment, end))
            argument_list[0] = program_path.bytes;
    }

    int argc = 1 + split_command_tail(argument_list + 1);
    argument_list[argc] = nullptr;
    int status = program_main(argc, argument_list);
    flush(console_output());
    dos_exit(static_cast<uint8_t>(status));
}
