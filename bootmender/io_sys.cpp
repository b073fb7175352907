#include "io_sys.h"

#include "dos_calls.h"
#include "dos_services.h"
#include "text_stream.h"

DOS_DATA dos_buffer<8> io_sys_name = {"\\IO.SYS"};

namespace {

DOS_DATA dos_buffer<1> byte_buffer;
DOS_DATA dos_buffer<2> pair_buffer;

uint16_t io_sys_handle;

// Other programs may hold IO.SYS open too, so from MS-DOS 3 on the file is first opened
// letting them; an MS-DOS that knows no sharing modes answers that with error 1.
dos_result open_for_reading_and_writing() {
    near_span name = name_of(io_sys_name.bytes);
    if (get_dos_version_number() >= 300) {
        dos_result shared = dos_open(name, open_mode::read_write | open_mode::deny_none);
        if (shared.error != dos_invalid_function)
            return shared;
    }
    return dos_open(name, open_mode::read_write);
}

// Whether a directory search finds IO.SYS, whatever its attributes. Creating the file
// empties it, so a "file not found" from the opening alone is not trusted when the file is
// in fact there: a passing fault would otherwise cost the disk its IO.SYS.
DOS_DATA dos_buffer<43> search_area;

bool io_sys_is_listed() {
    dos_set_transfer_address(span_of(search_area));
    return dos_find_first(name_of(io_sys_name.bytes),
                          attribute::read_only | attribute::hidden | attribute::system)
        .ok();
}

// Each operation on IO.SYS first writes out what the run has said so far, so that the lines
// reach standard output in step order whatever it is, ahead of anything that MS-DOS may ask
// about the disk.
void write_out_console() {
    flush(console_output());
}

dos_result write_pair(uint8_t first, uint8_t second) {
    pair_buffer.bytes[0] = static_cast<char>(first);
    pair_buffer.bytes[1] = static_cast<char>(second);
    return dos_write(io_sys_handle, span_of(pair_buffer));
}

} // namespace

void open_io_sys() {
    write_out_console();
    for (;;) {
        dos_result opened = open_for_reading_and_writing();
        if (opened.error == dos_file_not_found && !io_sys_is_listed()) {
            dos_result created = dos_create(name_of(io_sys_name.bytes), 0);
            if (!created.ok())
                end_with_refusal(created.error, dos_function::create, failure_place::creating);
            io_sys_handle = created.value;
            return;
        }
        if (opened.ok()) {
            io_sys_handle = opened.value;
            return;
        }
        report_refusal_and_ask(opened.error, dos_function::open, failure_place::opening);
    }
}

bool io_sys_is_empty() {
    uint8_t first = 0;
    return !read_io_sys_byte(first, failure_place::testing_for_bytes);
}

void position_io_sys(int32_t offset, failure_place place) {
    write_out_console();
    dos_result moved = dos_seek(io_sys_handle, static_cast<uint32_t>(offset));
    if (!moved.ok())
        end_with_refusal(moved.error, dos_function::seek, place);
}

bool read_io_sys_byte(uint8_t& byte, failure_place place) {
    write_out_console();
    dos_result read = dos_read(io_sys_handle, span_of(byte_buffer));
    if (!read.ok())
        end_with_refusal(read.error, dos_function::read, place);
    if (read.value == 0)
        return false;
    byte = static_cast<uint8_t>(byte_buffer.bytes[0]);
    return true;
}

bool write_io_sys_pair(uint8_t first, uint8_t second, failure_place place) {
    write_out_console();
    dos_result written = write_pair(first, second);
    if (!written.ok())
        end_with_refusal(written.error, dos_function::write, place);
    if (written.value == 0)
        end_with_file_error(file_error::disc_full, place);
    return written.value == pair_buffer.size;
}

bool rewrite_io_sys_pair(int32_t offset, uint8_t first, uint8_t second) {
    write_out_console();
    if (!dos_seek(io_sys_handle, static_cast<uint32_t>(offset)).ok())
        return false;
    dos_result written = write_pair(first, second);
    return written.ok() && written.value == pair_buffer.size;
}

void close_io_sys(failure_place place) {
    write_out_console();
    dos_result closed = dos_close(io_sys_handle);
    if (!closed.ok())
        end_with_refusal(closed.error, dos_function::close, place);
}

void delete_io_sys() {
    write_out_console();
    dos_result removed = dos_remove(name_of(io_sys_name.bytes));
    if (!removed.ok())
        report_refusal_and_ask(removed.error, dos_function::remove,
                               failure_place::deleting_empty_file);
}
