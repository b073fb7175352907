// The first instructions of a .COM program, at offset 100h of its one segment: MS-DOS has
// set CS, DS, ES and SS to the program segment prefix. They take the stack that the linker
// script places behind the program, clear the zero-initialised data and call the start-up.
// MS-DOS gives a .COM program all the memory it has; when that does not reach the top of
// the stack, the program says so and ends the way every MS-DOS version allows.

extern "C" [[noreturn]] void dos_start();

asm(R"(
    .section .text.entry, "ax"
    .globl _start
_start:
    cmpw $__stack_top, %sp
    jb 1f
    movl $__stack_top, %esp
    movl $__bss_start, %edi
    movl $__bss_end, %ecx
    subl %edi, %ecx
    xorl %eax, %eax
    cld
    rep stosb %al, %es:(%edi)
    calll dos_start
1:
    movw $not_enough_memory, %dx
    movb $0x09, %ah
    int $0x21
    int $0x20
not_enough_memory:
    .ascii "Not enough memory\r\n$"
    .previous
)");
