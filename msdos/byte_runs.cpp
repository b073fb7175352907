// The host build's runs of bytes: the C library's memchr and memcpy, which move many bytes at
// a time. Only the host build compiles this file; the DOS build's are in dos/byte_runs.cpp.
#include "byte_runs.h"

#include <cstring>

size_t find_byte(const char* bytes, size_t count, char byte) {
    if (count == 0)
        return 0;
    const void* found = std::memchr(bytes, static_cast<unsigned char>(byte), count);
    return found == nullptr ? count : static_cast<size_t>(static_cast<const char*>(found) - bytes);
}

void copy_bytes(char* to, const char* from, size_t count) {
    if (count > 0)
        std::memcpy(to, from, count);
}
