/* A .COM program: one segment, loaded at offset 100h behind the program segment prefix,
   entered at its first byte. The file holds code and data; the zero-initialised data and
   the stack follow it in memory only. */
ENTRY(_start)

STACK_SIZE = 8192;

SECTIONS
{
    . = 0x100;
    .text : {
        KEEP(*(.text.entry))
        *(.text .text.*)
    }
    .rodata : { *(.rodata .rodata.*) }
    .data : { *(.data .data.*) }
    /* Static objects with constructors would need code that no one runs. */
    .init_array : { *(.init_array .init_array.* .ctors .ctors.* .fini_array .fini_array.* .dtors .dtors.*) }
    .bss (NOLOAD) : ALIGN(16) {
        __bss_start = .;
        *(.bss .bss.*)
        *(COMMON)
        . = ALIGN(16);
        . += STACK_SIZE;
        __stack_top = .;
        __bss_end = .;
    }
    /DISCARD/ : { *(.comment) *(.eh_frame) *(.eh_frame_hdr) *(.note .note.*) }
}

ASSERT(SIZEOF(.init_array) == 0, "program code has static objects with constructors or destructors")
ASSERT(__stack_top <= 0xFFF0, "the program does not fit one 64 KiB segment")
