// The DOS build's runs of bytes, on the string instructions, each of which the processor (or
// an emulator) runs as one instruction over the whole run. In the one segment of a .COM
// program ES equals DS, so ES:EDI reaches the same bytes as DS:ESI.
#include "byte_runs.h"

size_t find_byte(const char* bytes, size_t count, char byte) {
    if (count == 0)
        return 0;
    const char* next = bytes;
    size_t left = count;
    bool found;
    asm volatile("cld\n\trepne scasb %%es:(%%edi), %%al"
                 : "+D"(next), "+c"(left), "=@ccz"(found)
                 : "a"(byte)
                 : "memory");
    // The scan stops one byte past the match.
    return found ? static_cast<size_t>(next - bytes) - 1 : count;
}

// Double words first, then the one to three bytes left.
void copy_bytes(char* to, const char* from, size_t count) {
    size_t words = count / 4;
    size_t rest = count % 4;
    asm volatile("cld\n\t"
                 "rep movsl %%ds:(%%esi), %%es:(%%edi)\n\t"
                 "movl %%edx, %%ecx\n\t"
                 "rep movsb %%ds:(%%esi), %%es:(%%edi)"
                 : "+D"(to), "+S"(from), "+c"(words)
                 : "d"(rest)
                 : "memory");
}
