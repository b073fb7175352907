#include "text_stream.h"

#include "byte_runs.h"
#include "dos_calls.h"
#include "text.h"

namespace {

// One write of the buffer's contents. MS-DOS signals a full disk only by writing less.
void write_buffer(text_stream& out) {
    if (out.used == 0 || out.error != dos_ok) {
        out.used = 0;
        return;
    }
    near_span span{near_offset(out.buffer, out.used), out.used};
    dos_result written = dos_write(out.handle, span);
    if (!written.ok())
        out.error = written.error;
    else if (written.value < out.used)
        out.error = dos_disk_full;
    out.used = 0;
}

void put_raw(text_stream& out, char c) {
    if (out.used == out.capacity)
        write_buffer(out);
    out.buffer[out.used++] = c;
}

void end_of_call(text_stream& out) {
    if (out.unbuffered)
        write_buffer(out);
}

void put_decimal_digits(text_stream& out, uint32_t value, int min_digits) {
    char reversed[10];
    int n = 0;
    do {
        reversed[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n < min_digits && n < static_cast<int>(sizeof reversed))
        reversed[n++] = '0';
    while (n > 0)
        put_raw(out, reversed[--n]);
}

} // namespace

// The hot loop of filter mode and recovery: it copies runs up to the next line feed or the
// end of the buffer, keeping the fill level in a local, since every store into the buffer
// might otherwise alias the stream and force it back to memory.
void put_bytes(text_stream& out, const char* bytes, size_t count) {
    char* const buffer = out.buffer;
    const size_t capacity = out.capacity;
    const bool translate = out.translate_line_feeds;
    size_t used = out.used;
    while (count > 0) {
        if (used == capacity) {
            out.used = used;
            write_buffer(out);
            used = 0;
        }
        const size_t limit = count < capacity - used ? count : capacity - used;
        const size_t run = translate ? find_byte(bytes, limit, '\n') : limit;
        copy_bytes(buffer + used, bytes, run);
        used += run;
        bytes += run;
        count -= run;
        if (run == limit)
            continue;
        // A line feed, with room for at least its carriage return.
        buffer[used++] = '\r';
        if (used == capacity) {
            out.used = used;
            write_buffer(out);
            used = 0;
        }
        buffer[used++] = '\n';
        ++bytes;
        --count;
    }
    out.used = used;
    end_of_call(out);
}

void put_string(text_stream& out, const char* text) {
    put_bytes(out, text, text_length(text));
}

void put_char(text_stream& out, char c) {
    put_bytes(out, &c, 1);
}

void put_hex_upper(text_stream& out, uint32_t value, int min_digits) {
    char digits[hex_digits_room];
    put_bytes(out, digits, format_hex(value, min_digits, hex_case::upper, digits));
}

void put_decimal(text_stream& out, uint32_t value, int min_digits) {
    put_decimal_digits(out, value, min_digits);
    end_of_call(out);
}

void put_two_decimals(text_stream& out, uint32_t hundredths, int min_width) {
    uint32_t whole = hundredths / 100;
    int width = 3; // the point and two decimals
    for (uint32_t rest = whole;; rest /= 10) {
        ++width;
        if (rest < 10)
            break;
    }
    for (; width < min_width; ++width)
        put_raw(out, ' ');
    put_decimal_digits(out, whole, 1);
    put_raw(out, '.');
    put_decimal_digits(out, hundredths % 100, 2);
    end_of_call(out);
}

dos_error flush(text_stream& out) {
    write_buffer(out);
    return out.error;
}

dos_error close_stream(text_stream& out) {
    flush(out);
    dos_result closed = dos_close(out.handle);
    if (out.error == dos_ok && !closed.ok())
        out.error = closed.error;
    return out.error;
}

namespace {
// Room for the lines of a listing or a question. A program that writes a text in bulk gives it
// a stream of its own with a larger buffer, so that a .COM program's one segment holds
// both that buffer and its code and stack.
DOS_DATA dos_buffer<1024> output_buffer;
DOS_DATA dos_buffer<256> error_buffer;
text_stream output_stream = {
    standard_output, output_buffer.bytes, output_buffer.size, 0, true, false, dos_ok};
text_stream error_stream = {standard_error, error_buffer.bytes, error_buffer.size, 0, true, true,
                            dos_ok};
} // namespace

text_stream& console_output() {
    return output_stream;
}
text_stream& console_error() {
    return error_stream;
}

void reset_console_streams() {
    output_stream.used = 0;
    output_stream.error = dos_ok;
    error_stream.used = 0;
    error_stream.error = dos_ok;
}
