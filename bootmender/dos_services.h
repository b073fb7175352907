// The MS-DOS system services of the patcher: the running version, the current drive and the
// setting of a file's attributes. The last two go through one general request that takes and
// gives back a full set of registers.
#pragma once

#include <cstdint>

#include "dos_calls.h"

// The registers of one request, in this order. Before the request DS or ES holding
// own_data_segment stands for the program's own data segment. After it, flags holds 1 in its
// low byte when the zero flag was set and 1 in its high byte when the carry flag was set.
struct register_set {
    uint16_t flags;
    uint16_t bp;
    uint16_t si;
    uint16_t di;
    uint16_t ds;
    uint16_t es;
    uint16_t ax;
    uint16_t bx;
    uint16_t cx;
    uint16_t dx;
};

constexpr uint16_t own_data_segment = 0xFFFF;
constexpr uint16_t zero_flag_set = 0x0001;
constexpr uint16_t carry_flag_set = 0x0100;

// Issues one interrupt 21h request with the registers of `r` and writes every register and
// the zero and carry flags back into it.
void invoke_dos(register_set& r);

// Asks MS-DOS for its version (function 30h). The start-up does this once, before anything
// else, and every later question about the version is answered from what it read.
dos_version read_dos_version();

// The version read at start-up as major * 100 + minor: 2.11 is 211.
int32_t get_dos_version_number();

// 'A' for drive 0, 'B' for drive 1, and so on.
char get_current_drive_letter();

// Sets the attributes of the file `name` (at most 75 characters). A refusal leaves the file
// as it was and is not reported.
void set_file_attributes(const char* name, uint8_t attributes);
