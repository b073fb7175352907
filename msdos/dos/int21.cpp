// The real interrupt 21h. Every register of the record goes in, every register and the carry
// and zero flags come back; the program's own DS, ES and EBP are restored afterwards, so that
// a request may load any segment. A .COM program has SS equal to its DS, so the record is
// reached through SS while DS still holds what MS-DOS returned.
#include "int21.h"

static_assert(sizeof(dos_registers) == 20, "the assembly below knows the record's layout");

void int21(dos_registers& r) {
    dos_registers* record = &r;
    asm volatile("pushw %%ds\n\t"
                 "pushw %%es\n\t"
                 "pushl %%ebp\n\t"
                 "pushl %%esi\n\t"
                 "movw 0(%%esi), %%ax\n\t"
                 "movw 2(%%esi), %%bx\n\t"
                 "movw 4(%%esi), %%cx\n\t"
                 "movw 6(%%esi), %%dx\n\t"
                 "movw 10(%%esi), %%di\n\t"
                 "movw 12(%%esi), %%bp\n\t"
                 "movw 16(%%esi), %%es\n\t"
                 "pushw 14(%%esi)\n\t"
                 "movw 8(%%esi), %%si\n\t"
                 "popw %%ds\n\t"
                 "cld\n\t"
                 "int $0x21\n\t"
                 "pushfw\n\t"
                 "pushw %%ds\n\t"
                 "pushw %%si\n\t"
                 "movl 6(%%esp), %%esi\n\t"
                 "movw %%ax, %%ss:0(%%esi)\n\t"
                 "movw %%bx, %%ss:2(%%esi)\n\t"
                 "movw %%cx, %%ss:4(%%esi)\n\t"
                 "movw %%dx, %%ss:6(%%esi)\n\t"
                 "popw %%ss:8(%%esi)\n\t"
                 "movw %%di, %%ss:10(%%esi)\n\t"
                 "movw %%bp, %%ss:12(%%esi)\n\t"
                 "popw %%ss:14(%%esi)\n\t"
                 "movw %%es, %%ss:16(%%esi)\n\t"
                 "popw %%ax\n\t"
                 "movb %%al, %%bl\n\t"
                 "andb $1, %%bl\n\t"
                 "movb %%bl, %%ss:18(%%esi)\n\t"
                 "shrb $6, %%al\n\t"
                 "andb $1, %%al\n\t"
                 "movb %%al, %%ss:19(%%esi)\n\t"
                 "popl %%esi\n\t"
                 "popl %%ebp\n\t"
                 "popw %%es\n\t"
                 "popw %%ds"
                 : "+S"(record)
                 :
                 : "eax", "ebx", "ecx", "edx", "edi", "cc", "memory");
}

uint16_t program_data_segment() {
    uint16_t segment;
    asm("movw %%ds, %0" : "=r"(segment));
    return segment;
}
