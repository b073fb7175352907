// Memory that MS-DOS reads or writes by address must lie in the program's data segment, and
// MS-DOS sees it only as a 16-bit offset there. A .COM program has nothing else; the host
// build gathers such buffers into one section of at most 64 KiB and refuses any other address.
#pragma once

#include <cstddef>
#include <cstdint>

#ifdef MSDOS_HOST
#define DOS_DATA __attribute__((section("dosdata"), used))
#else
#define DOS_DATA
#endif

// A buffer that requests may name. Declare it at namespace scope with DOS_DATA.
template <size_t N> struct dos_buffer {
    static_assert(N > 0 && N <= 0xFFFF, "a buffer must fit the data segment");
    char bytes[N];
    static constexpr size_t size = N;
};

// An address as MS-DOS takes it: offset in the data segment and a length in bytes.
struct near_span {
    uint16_t offset;
    uint16_t length;
};

// The offset of `length` bytes at `p`; stops the program loudly when they do not lie wholly
// in the data segment, so a misplaced buffer shows up in the first test that uses it.
uint16_t near_offset(const void* p, size_t length);

template <size_t N> near_span span_of(dos_buffer<N>& buffer, size_t from = 0, size_t count = N) {
    if (from > N)
        from = N;
    if (count > N - from)
        count = N - from;
    return near_span{near_offset(buffer.bytes + from, count), static_cast<uint16_t>(count)};
}

// A NUL-terminated name that already lies in the data segment (a buffer of ours, or an
// argument that the start-up code placed there). The length counts the NUL.
near_span name_of(const char* name);
