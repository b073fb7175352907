// The doors from the programs to the operating system: interrupt 21h, and interrupt 25h for a
// disk tool's absolute reads.
#pragma once

#include <cstdint>

struct dos_registers {
    uint16_t ax, bx, cx, dx, si, di, bp, ds, es;
    bool carry; // set when MS-DOS refused the request; AX then holds the error code
    bool zero;
};

constexpr uint8_t high_byte(uint16_t word) {
    return static_cast<uint8_t>(word >> 8);
}
constexpr uint8_t low_byte(uint16_t word) {
    return static_cast<uint8_t>(word & 0xFF);
}
constexpr uint16_t make_word(uint8_t high, uint8_t low) {
    return static_cast<uint16_t>((high << 8) | low);
}

// Issues one request with every register taken from `r` and stores every register and the
// carry and zero flags back into it.
void int21(dos_registers& r);
// Interrupt 25h, absolute disk read, the same way: AL the drive (0 for A), CX the count, DX the
// first sector, DS:BX the buffer (or, with CX FFFFh, a packet); AX and the carry flag back.
void int25(dos_registers& r);

// The value DS must hold when a request passes an address in the program's data.
uint16_t program_data_segment();
