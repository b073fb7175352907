// The host's data segment: the "dosdata" section that DOS_DATA fills, at most 64 KiB, at a
// fixed segment number. Requests resolve DS:offset against it and nothing else.
#include "data_segment.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/host_dos.h"
#include "int21.h"

// The linker defines these two symbols at the bounds of a section whose name is a valid C
// identifier. Their addresses are what counts: the first byte, and the one just past the last.
extern "C" char __start_dosdata[];
extern "C" char __stop_dosdata[];

namespace {

// The section holds at least the console buffers, so the symbols always exist.
size_t segment_size() {
    return static_cast<size_t>(__stop_dosdata - __start_dosdata);
}

// Must not return: near_offset and name_of go on after it as if the pointer had passed their
// checks.
[[noreturn]] void misplaced(const char* what, const void* p, size_t length) {
    std::fprintf(stderr, "msdos: %s %p (+%zu) lies outside the data segment\n", what, p, length);
    std::abort();
}

} // namespace

uint16_t program_data_segment() {
    return host_data_segment;
}

// Turns a host pointer into the offset a request carries; host_resolve is the way back.
uint16_t near_offset(const void* p, size_t length) {
    const char* c = static_cast<const char*>(p);
    if (segment_size() > 0x10000)
        misplaced("the data segment itself is larger than 64 KiB at", __start_dosdata, 0);
    // The length is compared with the bytes left, not added to the pointer, so a huge length
    // cannot wrap around: 10h bytes before the end, a length of 10h passes and 11h aborts.
    if (c < __start_dosdata || c > __stop_dosdata ||
        length > static_cast<size_t>(__stop_dosdata - c))
        misplaced("buffer", p, length);
    return static_cast<uint16_t>(c - __start_dosdata);
}

// The span's length counts the closing NUL: "AB" gives 3. The search for it stops at the segment's
// end, so an unterminated name aborts instead of being read beyond.
near_span name_of(const char* name) {
    const char* c = name;
    if (c < __start_dosdata || c >= __stop_dosdata)
        misplaced("name", name, 0);
    size_t room = static_cast<size_t>(__stop_dosdata - c);
    const void* end = std::memchr(c, '\0', room);
    if (end == nullptr)
        misplaced("unterminated name", name, room);
    size_t length = static_cast<size_t>(static_cast<const char*>(end) - c) + 1;
    return near_span{near_offset(c, length), static_cast<uint16_t>(length)};
}

char* host_resolve(uint16_t segment, uint16_t offset, size_t length) {
    // The offset is tested first, which keeps the subtraction from going below zero. An offset
    // equal to the size passes only with length 0.
    if (segment != host_data_segment || offset > segment_size() || length > segment_size() - offset)
        return nullptr;
    return __start_dosdata + offset;
}

namespace {

// The address of the string at segment:offset ended by `terminator` inside the segment.
char* resolve_until(uint16_t segment, uint16_t offset, char terminator, size_t& length) {
    // Length 0 checks just the start; the search below bounds the rest. At the very end of the
    // segment it has no bytes to look at and fails.
    char* start = host_resolve(segment, offset, 0);
    if (start == nullptr)
        return nullptr;
    const void* end = std::memchr(start, terminator, segment_size() - offset);
    if (end == nullptr)
        return nullptr;
    // The terminator is left out here, unlike in name_of: "AB$" ended by '$' gives 2. On failure
    // `length` keeps its old value.
    length = static_cast<size_t>(static_cast<const char*>(end) - start);
    return start;
}

// Reports the function number from AH and the register that held the offset, then ends the run, so
// the request_ functions below never hand a null pointer to a service.
[[noreturn]] void outside(const dos_registers& r, const char* what, const char* offset_register,
                          uint16_t offset) {
    std::fprintf(stderr,
                 "msdos: function %02Xh: %s at DS:%s %04X:%04X does not lie in the data "
                 "segment %04X (%zu bytes)\n",
                 high_byte(r.ax), what, offset_register, r.ds, offset, host_data_segment,
                 segment_size());
    std::abort();
}

[[noreturn]] void outside(const dos_registers& r, const char* what) {
    outside(r, what, "DX", r.dx);
}

} // namespace

// Gives null for a name outside the segment or without a NUL, leaving the decision to the caller;
// request_name aborts instead.
char* host_resolve_name(uint16_t segment, uint16_t offset) {
    size_t length = 0;
    return resolve_until(segment, offset, '\0', length);
}

char* request_bytes(const dos_registers& r, size_t length) {
    char* bytes = host_resolve(r.ds, r.dx, length);
    if (bytes == nullptr)
        outside(r, "the buffer");
    return bytes;
}

char* request_bytes_at_si(const dos_registers& r, size_t length) {
    char* bytes = host_resolve(r.ds, r.si, length);
    if (bytes == nullptr)
        outside(r, "the buffer", "SI", r.si);
    return bytes;
}

// For an address that does not come from DS and a register: the caller passes the segment and, as
// no registers are at hand, the texts that name the request and the block in the message.
char* request_far_bytes(const char* request, const char* what, uint16_t segment, uint16_t offset,
                        size_t length) {
    char* bytes = host_resolve(segment, offset, length);
    if (bytes == nullptr) {
        std::fprintf(stderr,
                     "msdos: %s: %s at %04X:%04X (%zu bytes) does not lie in the data segment "
                     "%04X (%zu bytes)\n",
                     request, what, segment, offset, length, host_data_segment, segment_size());
        std::abort();
    }
    return bytes;
}

const char* request_name(const dos_registers& r) {
    const char* name = host_resolve_name(r.ds, r.dx);
    if (name == nullptr)
        outside(r, "the NUL-terminated name");
    return name;
}

const char* request_string(const dos_registers& r, char terminator, size_t& length) {
    const char* text = resolve_until(r.ds, r.dx, terminator, length);
    if (text == nullptr)
        outside(r, "the terminated string");
    return text;
}
