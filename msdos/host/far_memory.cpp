// Far memory on the host: the program's data segment and MS-DOS's own memory, nothing else.
#include "far_memory.h"

#include <cstdio>
#include <cstdlib>

#include "host/dos_memory.h"
#include "host/host_dos.h"

uint8_t far_byte(uint16_t segment, uint16_t offset) {
    const void* byte = nullptr;
    if (segment == host_dos_segment)
        byte = host_dos_memory(offset, 1);
    else
        byte = host_resolve(segment, offset, 1);
    if (byte == nullptr) {
        std::fprintf(stderr,
                     "msdos: the far address %04X:%04X lies neither in the data segment %04X "
                     "nor in MS-DOS's own memory %04X\n",
                     segment, offset, host_data_segment, host_dos_segment);
        std::abort();
    }
    return *static_cast<const uint8_t*>(byte);
}
