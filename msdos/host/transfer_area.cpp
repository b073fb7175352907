// The area that find-first fills.
#include "host/transfer_area.h"

#include "data_segment.h"
#include "host/host_dos.h"

namespace {

DOS_DATA dos_buffer<0x80> prefix_transfer_area;

} // namespace

// Keeps the address as segment and offset, not as a pointer; bytes() resolves it anew on each
// call.
void transfer_area::name(const dos_registers& r) {
    request_bytes(r, transfer_area_size);
    segment_ = r.ds;
    offset_ = r.dx;
    named_ = true;
}

char* transfer_area::bytes(const dos_registers& r) const {
    if (!named_)
        return program_own();
    // DS:DX of the current request may point elsewhere, at find first's name for instance, so the
    // stored address replaces it.
    dos_registers at{};
    at.ax = r.ax;
    at.ds = segment_;
    at.dx = offset_;
    return request_bytes(at, transfer_area_size);
}

char* transfer_area::program_own() {
    return prefix_transfer_area.bytes;
}
