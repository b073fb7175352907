// The block moves that GCC may emit calls to. In the one segment of a .COM program, ES equals
// DS, so the string instructions reach both blocks.
#include <cstddef>

#include "byte_runs.h"

extern "C" {

void* memcpy(void* to, const void* from, size_t count) {
    copy_bytes(static_cast<char*>(to), static_cast<const char*>(from), count);
    return to;
}

void* memmove(void* to, const void* from, size_t count) {
    if (to <= from)
        return memcpy(to, from, count);
    char* d = static_cast<char*>(to) + count - 1;
    const char* s = static_cast<const char*>(from) + count - 1;
    asm volatile("std\n\trep movsb %%ds:(%%esi), %%es:(%%edi)\n\tcld"
                 : "+D"(d), "+S"(s), "+c"(count)
                 :
                 : "memory");
    return to;
}

void* memset(void* to, int value, size_t count) {
    void* d = to;
    asm volatile("cld\n\trep stosb %%al, %%es:(%%edi)"
                 : "+D"(d), "+c"(count)
                 : "a"(value)
                 : "memory");
    return to;
}

int memcmp(const void* a, const void* b, size_t count) {
    const unsigned char* x = static_cast<const unsigned char*>(a);
    const unsigned char* y = static_cast<const unsigned char*>(b);
    for (size_t i = 0; i < count; ++i)
        if (x[i] != y[i])
            return x[i] < y[i] ? -1 : 1;
    return 0;
}
}
