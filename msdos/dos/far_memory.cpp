/*
 * Loads the segment into FS and reads through it, so DS and ES stay as they were.
 */
#include "far_memory.h"

uint8_t far_byte(uint16_t segment, uint16_t offset) {
    uint8_t value;
    uint32_t address = offset;
    asm volatile("movw %w1, %%fs\n\t"
                 "movb %%fs:(%2), %0"
                 : "=q"(value)
                 : "r"(segment), "r"(address)
                 : "memory");
    return value;
}
