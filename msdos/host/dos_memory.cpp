/*
 * Hands out pointers into one static array, bounds-checked by subtraction so nothing wraps.
 */
#include "host/dos_memory.h"

namespace {

uint8_t memory[host_dos_memory_size];

} // namespace

uint8_t* host_dos_memory(uint16_t offset, size_t length) {
    if (offset > host_dos_memory_size || length > host_dos_memory_size - offset)
        return nullptr;
    return memory + offset;
}
