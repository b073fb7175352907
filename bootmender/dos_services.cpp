#include "dos_services.h"

#include "data_segment.h"
#include "int21.h"
#include "text_stream.h"

namespace {

constexpr int longest_name = 75;

dos_version running_version;

// MS-DOS takes a name by address, ended by a NUL.
DOS_DATA dos_buffer<longest_name + 1> name_copy;

uint16_t segment_of(uint16_t word) {
    return word == own_data_segment ? program_data_segment() : word;
}

} // namespace

void invoke_dos(register_set& r) {
    dos_registers request{};
    request.ax = r.ax;
    request.bx = r.bx;
    request.cx = r.cx;
    request.dx = r.dx;
    request.si = r.si;
    request.di = r.di;
    request.bp = r.bp;
    request.ds = segment_of(r.ds);
    request.es = segment_of(r.es);
    // int21() clears the direction flag and gives the program back its own DS, ES and BP.
    int21(request);
    r.ax = request.ax;
    r.bx = request.bx;
    r.cx = request.cx;
    r.dx = request.dx;
    r.si = request.si;
    r.di = request.di;
    r.bp = request.bp;
    r.ds = request.ds;
    r.es = request.es;
    r.flags = static_cast<uint16_t>((request.zero ? zero_flag_set : 0) |
                                    (request.carry ? carry_flag_set : 0));
}

dos_version read_dos_version() {
    running_version = dos_get_version();
    return running_version;
}

int32_t get_dos_version_number() {
    return static_cast<int32_t>(running_version.major) * 100 + running_version.minor;
}

char get_current_drive_letter() {
    register_set r{};
    r.ax = make_word(dos_function::get_current_drive, 0);
    invoke_dos(r);
    return static_cast<char>('A' + low_byte(r.ax));
}

void set_file_attributes(const char* name, uint8_t attributes) {
    // The lines written so far go out first, in step order, as before any file operation.
    flush(console_output());
    int length = 0;
    for (; length < longest_name && name[length] != '\0'; ++length)
        name_copy.bytes[length] = name[length];
    name_copy.bytes[length] = '\0';

    register_set r{};
    r.ax = make_word(dos_function::attributes, 1);
    r.cx = attributes;
    r.ds = own_data_segment;
    r.dx = span_of(name_copy).offset;
    invoke_dos(r);
}
