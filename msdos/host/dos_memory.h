// The host's MS-DOS's own memory, as a program sees it by far addresses: one segment of its
// own, apart from the program's data segment, that holds what MS-DOS hands out by address (the
// drive parameter blocks and the device header they name). Programs only read it.
#pragma once

#include <cstddef>
#include <cstdint>

// The segment number of MS-DOS's memory, where a real MS-DOS keeps its BIOS part.
constexpr uint16_t host_dos_segment = 0x0070;
constexpr size_t host_dos_memory_size = 0x1000;

// The host address of `length` bytes at host_dos_segment:offset, or nullptr when they do not
// lie in it.
uint8_t* host_dos_memory(uint16_t offset, size_t length);
