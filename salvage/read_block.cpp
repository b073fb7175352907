#include "dos_calls.h"
#include "temp_file.h"

block_read read_block(uint16_t handle, dos_buffer<block_size>& buffer) {
    block_read block{0, dos_ok};
    // A file gives a whole block in one read; a device or pipe may give it in pieces.
    while (block.count < block_size) {
        dos_result got = dos_read(handle, span_of(buffer, block.count));
        if (!got.ok()) {
            block.error = got.error;
            break;
        }
        if (got.value == 0)
            break;
        block.count = static_cast<uint16_t>(block.count + got.value);
    }
    return block;
}

block_read read_block_at(uint16_t handle, uint16_t number, dos_buffer<block_size>& buffer) {
    dos_result positioned = dos_seek(handle, static_cast<uint32_t>(number) * block_size);
    if (!positioned.ok())
        return block_read{0, positioned.error};
    return read_block(handle, buffer);
}
