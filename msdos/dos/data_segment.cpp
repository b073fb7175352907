// A .COM program has one segment for code, data and stack, so an object's address is already
// its offset in the data segment.
#include "data_segment.h"

#include "text.h"

uint16_t near_offset(const void* p, size_t) {
    return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p));
}

near_span name_of(const char* name) {
    uint16_t length = static_cast<uint16_t>(text_length(name) + 1);
    return near_span{near_offset(name, length), length};
}
