// The calls that the host serves, each once: the interrupt 21h functions and the other
// interrupts (25h, absolute disk read), with their handlers and what they take, read by the
// dispatcher and by fault injection alike. A function that is not here is not served: the
// dispatcher answers it with error 1.
#pragma once

#include <cstdint>

#include "dos_error.h"
#include "int21.h"

// What a call works on besides its registers: a name at DS:DX, or the handle in BX.
enum class service_operand : uint8_t { nothing, name, handle };

// What a call that succeeds does to the handle table: gives a new handle in AX, or frees the
// one in BX.
enum class handle_effect : uint8_t { none, opens, closes };

namespace dos_interrupt {
enum : uint8_t {
    functions = 0x21,     // the function in AH
    absolute_read = 0x25, // no function: AL is the drive
};
}

// AL that a row takes: one subfunction, or any (the service reads AL itself, if at all).
constexpr int every_subfunction = -1;

struct dos_service {
    uint8_t interrupt;
    // AH for interrupt 21h; any other interrupt is one call, whatever AH holds.
    uint8_t function;
    int subfunction;
    // For interrupt 21h an MS-DOS error code; for 25h the word that MS-DOS leaves in AX with
    // the carry flag, the disk's status and a critical error code (services.h).
    dos_error (*serve)(dos_registers& r);
    service_operand takes;
    handle_effect handles;
    // MS-DOS answers some functions without an error code (a key, the version, the exit, ...):
    // those set no carry flag, and a fault never fails them, which would make a system that
    // cannot exist, in which a program's exit could go on running it.
    bool can_fail;
};

// The service of `interrupt` for `function` in AH with `subfunction` in AL; nullptr where none
// is served.
const dos_service* find_service(uint8_t interrupt, uint8_t function, uint8_t subfunction);
