// The disk transfer area, where find-first puts what it finds: the program's own 128 bytes at
// first, at offset 80h of its PSP as MS-DOS gives every program, until function 1Ah names
// another.
#pragma once

#include <cstddef>
#include <cstdint>

#include "int21.h"

// What find-first fills of it: the bytes up to the end of the name field.
constexpr size_t transfer_area_size = 0x2B;

class transfer_area {
  public:
    // The program's own area again, as at its start.
    void reset() { named_ = false; }
    // Function 1Ah: the area at DS:DX from then on. One that does not lie in the data segment
    // stops the program with a message naming the function, as any such address does.
    void name(const dos_registers& r);
    // The area, for the request `r` that fills it.
    char* bytes(const dos_registers& r) const;
    // The program's own area, which lies in its data segment.
    static char* program_own();

  private:
    bool named_ = false;
    uint16_t segment_ = 0;
    uint16_t offset_ = 0;
};
