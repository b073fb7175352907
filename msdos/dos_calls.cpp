/*
 * Turns typed calls into interrupt 21h requests. Each function starts from a fresh register
 * record, fills in the registers its call takes and issues it. Calls that can fail share one
 * helper that reads the carry flag; the others take their answer straight from the registers, if
 * they have one. Names and buffers travel as bare offsets, so they must lie in the program's own
 * segment.
 */
#include "dos_calls.h"

#include "int21.h"

namespace {

// int21 loads DS and ES from the record, so both are set here; left at zero, they would point
// MS-DOS at segment 0. Opening with mode 2 gives AX 3D02h.
dos_registers request(uint8_t function, uint8_t al = 0) {
    dos_registers r{};
    r.ax = make_word(function, al);
    r.ds = program_data_segment();
    r.es = r.ds;
    return r;
}

// AX is an error code only when carry is set: carry with AX 2 becomes value 0 and
// dos_file_not_found. The record is changed in place, so a caller can still read CX or DX
// afterwards.
dos_result issue(dos_registers& r) {
    int21(r);
    if (r.carry)
        return dos_result{0, static_cast<dos_error>(r.ax)};
    return dos_result{r.ax, dos_ok};
}

} // namespace

dos_version dos_get_version() {
    dos_registers r = request(dos_function::get_version);
    int21(r);
    // The major number is in the low byte: 3.30 answers AX 1E03h. MS-DOS 1 answers AL 0, which
    // dos_start's test for a major below 2 relies on.
    return dos_version{low_byte(r.ax), high_byte(r.ax)};
}

uint8_t dos_get_current_drive() {
    dos_registers r = request(dos_function::get_current_drive);
    int21(r);
    return low_byte(r.ax);
}

uint8_t dos_read_key_with_echo() {
    dos_registers r = request(dos_function::read_key_with_echo);
    int21(r);
    return low_byte(r.ax);
}

void dos_print_string(near_span dollar_terminated) {
    dos_registers r = request(dos_function::print_string);
    r.dx = dollar_terminated.offset;
    int21(r);
}

void dos_exit(uint8_t status) {
    dos_registers r = request(dos_function::exit, status);
    int21(r);
    __builtin_unreachable();
}

void dos_terminate() {
    dos_registers r = request(dos_function::terminate);
    int21(r);
    __builtin_unreachable();
}

dos_result dos_create(near_span name, uint16_t attributes) {
    dos_registers r = request(dos_function::create);
    r.cx = attributes;
    r.dx = name.offset;
    return issue(r);
}

dos_result dos_create_new(near_span name, uint16_t attributes) {
    dos_registers r = request(dos_function::create_new);
    r.cx = attributes;
    r.dx = name.offset;
    return issue(r);
}

dos_result dos_open(near_span name, uint8_t mode) {
    dos_registers r = request(dos_function::open, mode);
    r.dx = name.offset;
    return issue(r);
}

dos_result dos_close(uint16_t handle) {
    dos_registers r = request(dos_function::close);
    r.bx = handle;
    return issue(r);
}

dos_result dos_read(uint16_t handle, near_span buffer) {
    dos_registers r = request(dos_function::read);
    r.bx = handle;
    r.cx = buffer.length;
    r.dx = buffer.offset;
    return issue(r);
}

// A full disk still gives ok() with a value below buffer.length, so callers must compare the two.
// A length of zero cuts or extends the file to the current position.
dos_result dos_write(uint16_t handle, near_span buffer) {
    dos_registers r = request(dos_function::write);
    r.bx = handle;
    r.cx = buffer.length;
    r.dx = buffer.offset;
    return issue(r);
}

dos_result dos_remove(near_span name) {
    dos_registers r = request(dos_function::remove);
    r.dx = name.offset;
    return issue(r);
}

dos_result dos_seek(uint16_t handle, uint32_t offset_from_start) {
    dos_registers r = request(dos_function::seek, 0);
    r.bx = handle;
    // The offset goes in CX:DX: 12345h is sent as CX 1, DX 2345h. The result's value holds only
    // the low word of the new position.
    r.cx = static_cast<uint16_t>(offset_from_start >> 16);
    r.dx = static_cast<uint16_t>(offset_from_start & 0xFFFF);
    return issue(r);
}

dos_result dos_get_attributes(near_span name) {
    dos_registers r = request(dos_function::attributes, 0);
    r.dx = name.offset;
    dos_result result = issue(r);
    // MS-DOS returns the attributes in CX, so they replace AX as the value.
    if (result.ok())
        result.value = r.cx;
    return result;
}

dos_result dos_set_attributes(near_span name, uint16_t attributes) {
    dos_registers r = request(dos_function::attributes, 1);
    r.cx = attributes;
    r.dx = name.offset;
    return issue(r);
}

dos_result dos_get_device_info(uint16_t handle) {
    dos_registers r = request(dos_function::device_control, 0);
    r.bx = handle;
    dos_result result = issue(r);
    if (result.ok())
        result.value = r.dx;
    return result;
}

dos_result dos_get_file_time(uint16_t handle, dos_file_time& stamp) {
    dos_registers r = request(dos_function::file_time, 0);
    r.bx = handle;
    dos_result result = issue(r);
    // On failure the caller's stamp stays untouched.
    if (result.ok())
        stamp = dos_file_time{r.cx, r.dx};
    return result;
}

dos_result dos_get_current_directory(uint8_t drive, dos_buffer<64>& directory) {
    dos_registers r = request(dos_function::get_current_directory);
    r.dx = drive;
    r.si = span_of(directory).offset;
    return issue(r);
}

void dos_set_transfer_address(near_span area) {
    dos_registers r = request(dos_function::set_transfer_address);
    r.dx = area.offset;
    int21(r);
}

dos_result dos_find_first(near_span pattern, uint16_t attributes) {
    dos_registers r = request(dos_function::find_first);
    r.cx = attributes;
    r.dx = pattern.offset;
    return issue(r);
}

// Takes no arguments because the search state lies in the transfer area, which must be unchanged
// since the last find.
dos_result dos_find_next() {
    dos_registers r = request(dos_function::find_next);
    return issue(r);
}
