#include "byte_search.h"

namespace {

// A long is the widest register on both builds: 64 bits on the host, 32 on a 386.
using word = unsigned long;
constexpr word ones = ~word{0} / 0xFF; // 01h in every byte
constexpr word highs = ones * 0x80;    // 80h in every byte

// Nonzero when some byte of `w` is zero.
constexpr word has_zero_byte(word w) {
    return (w - ones) & ~w & highs;
}

} // namespace

size_t find_byte(const char* bytes, size_t count, char byte) {
    const word pattern = ones * static_cast<unsigned char>(byte);
    size_t i = 0;
    for (; i + sizeof(word) <= count; i += sizeof(word)) {
        word w;
        __builtin_memcpy(&w, bytes + i, sizeof w); // one unaligned load, not a call
        if (has_zero_byte(w ^ pattern) != 0)
            break;
    }
    for (; i < count; ++i)
        if (bytes[i] == byte)
            return i;
    return count;
}
