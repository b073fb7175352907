// The real interrupt 25h. AX, BX, CX, DX and DS go in; AX and the carry flag come back. MS-DOS
// returns by RETF with the caller's flags still on the stack, which are popped here (a POP
// leaves the flags as MS-DOS set them), and may destroy every register but the segment
// registers, so the record's address and EBP are kept on the stack meanwhile.
#include "int21.h"

static_assert(sizeof(dos_registers) == 20, "the assembly below knows the record's layout");

void int25(dos_registers& r) {
    dos_registers* record = &r;
    asm volatile("pushw %%ds\n\t"
                 "pushw %%es\n\t"
                 "pushl %%ebp\n\t"
                 "pushl %%esi\n\t"
                 "movw 0(%%esi), %%ax\n\t"
                 "movw 2(%%esi), %%bx\n\t"
                 "movw 4(%%esi), %%cx\n\t"
                 "movw 6(%%esi), %%dx\n\t"
                 "pushw 14(%%esi)\n\t"
                 "popw %%ds\n\t"
                 "cld\n\t"
                 "int $0x25\n\t"
                 "popw %%di\n\t"
                 "popl %%esi\n\t"
                 "movw %%ax, %%ss:0(%%esi)\n\t"
                 "setc %%ss:18(%%esi)\n\t"
                 "movb $0, %%ss:19(%%esi)\n\t"
                 "popl %%ebp\n\t"
                 "popw %%es\n\t"
                 "popw %%ds"
                 : "+S"(record)
                 :
                 : "eax", "ebx", "ecx", "edx", "edi", "cc", "memory");
}
