#include "exec.h"

#include "data_segment.h"
#include "int21.h"

extern "C" char __stack_top[];

// MS-DOS 2 keeps no register across function 4B00h, the stack pointer included.
extern "C" uint32_t saved_stack_pointer;
uint32_t saved_stack_pointer;

namespace {

constexpr uint16_t first_fcb = 0x5C;
constexpr uint16_t second_fcb = 0x6C;

// Function 4B00h takes the environment as a segment of its own, so it starts on a paragraph.
alignas(16) DOS_DATA dos_buffer<4096> child_environment;
DOS_DATA dos_buffer<128> child_command_tail;
DOS_DATA dos_buffer<14> parameter_block;

void put_word(char* at, uint16_t word) {
    at[0] = static_cast<char>(low_byte(word));
    at[1] = static_cast<char>(high_byte(word));
}

bool build_command_tail(const char* text) {
    uint16_t length = 0;
    while (text[length] != '\0') {
        if (length == 126)
            return false;
        child_command_tail.bytes[1 + length] = text[length];
        ++length;
    }
    child_command_tail.bytes[0] = static_cast<char>(length);
    child_command_tail.bytes[1 + length] = '\r';
    return true;
}

// NAME=value strings each ended by a NUL, and a second NUL behind the last (two NULs where
// there are none), as MS-DOS lays an environment out.
bool build_environment(const char* const* variables, int count) {
    uint16_t used = 0;
    for (int i = 0; i < count; ++i) {
        for (const char* c = variables[i];; ++c) {
            if (used + 2u >= child_environment.size)
                return false;
            child_environment.bytes[used++] = *c;
            if (*c == '\0')
                break;
        }
    }
    child_environment.bytes[used++] = '\0';
    if (used == 1)
        child_environment.bytes[used++] = '\0';
    return true;
}

void build_parameter_block() {
    uint16_t segment = program_data_segment();
    uint16_t environment_offset = near_offset(child_environment.bytes, child_environment.size);
    put_word(parameter_block.bytes + 0, static_cast<uint16_t>(segment + environment_offset / 16));
    put_word(parameter_block.bytes + 2, near_offset(child_command_tail.bytes, 128));
    put_word(parameter_block.bytes + 4, segment);
    put_word(parameter_block.bytes + 6, first_fcb);
    put_word(parameter_block.bytes + 8, segment);
    put_word(parameter_block.bytes + 10, second_fcb);
    put_word(parameter_block.bytes + 12, segment);
}

// Gives back the memory behind the stack, where the child is to be loaded.
dos_result shrink_memory() {
    dos_registers r{};
    r.ax = 0x4A00;
    r.bx = static_cast<uint16_t>((near_offset(__stack_top, 0) + 15u) / 16u);
    r.ds = program_data_segment();
    r.es = r.ds;
    int21(r);
    return r.carry ? dos_result{0, static_cast<dos_error>(r.ax)} : dos_result{0, dos_ok};
}

// Function 4B00h with DS:DX the name and ES:BX the parameter block. SS:SP come back from the
// code segment, which in a .COM program is the stack's segment too.
dos_result load_and_run(near_span name) {
    uint32_t ax = 0x4B00;
    uint32_t carry = 0;
    uint32_t dx = name.offset;
    uint32_t bx = near_offset(parameter_block.bytes, parameter_block.size);
    asm volatile("pushw %%ds\n\t"
                 "pushw %%es\n\t"
                 "pushl %%ebp\n\t"
                 "movl %%esp, %%cs:saved_stack_pointer\n\t"
                 "int $0x21\n\t"
                 "movw %%cs, %%bp\n\t"
                 "movw %%bp, %%ss\n\t"
                 "movl %%cs:saved_stack_pointer, %%esp\n\t"
                 "sbbl %%ecx, %%ecx\n\t"
                 "popl %%ebp\n\t"
                 "popw %%es\n\t"
                 "popw %%ds"
                 : "+a"(ax), "=c"(carry), "+d"(dx), "+b"(bx)
                 :
                 : "esi", "edi", "cc", "memory");
    if (carry != 0)
        return dos_result{0, static_cast<dos_error>(ax & 0xFFFF)};
    return dos_result{0, dos_ok};
}

uint16_t return_code() {
    dos_registers r{};
    r.ax = 0x4D00;
    r.ds = program_data_segment();
    r.es = r.ds;
    int21(r);
    return r.ax;
}

} // namespace

dos_result run_program(const char* program, const char* command_tail, const char* const* variables,
                       int variable_count) {
    if (!build_command_tail(command_tail) || !build_environment(variables, variable_count))
        return dos_result{0, dos_invalid_data};
    build_parameter_block();
    dos_result shrunk = shrink_memory();
    if (!shrunk.ok())
        return shrunk;
    dos_result ran = load_and_run(name_of(program));
    if (!ran.ok())
        return ran;
    return dos_result{return_code(), dos_ok};
}
