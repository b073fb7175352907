// runcase: runs one program in DOSBox with standard input, output and error on the files a
// case file names and exactly the environment it gives, and writes the program's exit status
// into a file, as the comparison of the two builds reads them back.
#include "case_file.h"
#include "data_segment.h"
#include "dos_calls.h"
#include "exec.h"
#include "far_memory.h"
#include "int21.h"
#include "program.h"
#include "text_stream.h"

namespace {

DOS_DATA dos_buffer<64> status_buffer;
DOS_DATA dos_buffer<128> own_command_tail;

// The start-up gives a program no arguments under MS-DOS 1, which has no command line for
// programs to read. DOSBox runs this helper all the same when it reports a version 1, so the
// case file's name then comes straight from the command tail in the program segment prefix.
const char* case_file_name(int argc, char** argv) {
    if (argc == 2)
        return argv[1];
    if (argc != 1)
        return nullptr;
    uint16_t psp = program_data_segment();
    uint8_t length = far_byte(psp, 0x80);
    uint16_t used = 0;
    for (uint16_t i = 0; i < length && used + 1u < own_command_tail.size; ++i) {
        char c = static_cast<char>(far_byte(psp, static_cast<uint16_t>(0x81 + i)));
        if (c == '\r')
            break;
        if (c != ' ' && c != '\t')
            own_command_tail.bytes[used++] = c;
    }
    own_command_tail.bytes[used] = '\0';
    return used > 0 ? own_command_tail.bytes : nullptr;
}

// Function 46h: `handle` becomes another name for what `from` refers to.
dos_result force_duplicate(uint16_t from, uint16_t handle) {
    dos_registers r{};
    r.ax = 0x4600;
    r.bx = from;
    r.cx = handle;
    r.ds = program_data_segment();
    r.es = r.ds;
    int21(r);
    return r.carry ? dos_result{0, static_cast<dos_error>(r.ax)} : dos_result{0, dos_ok};
}

dos_result redirect(uint16_t handle, const char* name, bool for_output) {
    dos_result opened =
        for_output ? dos_create(name_of(name), 0) : dos_open(name_of(name), open_mode::read);
    if (!opened.ok())
        return opened;
    dos_result moved = force_duplicate(opened.value, handle);
    dos_close(opened.value);
    return moved;
}

// The status file holds the exit status in decimal, or one line that says what went wrong.
void write_status(const char* name, const char* problem, uint16_t value) {
    dos_result created = dos_create(name_of(name), 0);
    if (!created.ok())
        return;
    text_stream out = make_text_stream(created.value, status_buffer, false);
    if (problem != nullptr) {
        put_string(out, problem);
        put_string(out, ": error ");
        put_decimal(out, value);
    } else {
        put_decimal(out, low_byte(value));
        if (high_byte(value) != 0) {
            put_string(out, " ended by way ");
            put_decimal(out, high_byte(value));
        }
    }
    put_string(out, "\n");
    close_stream(out);
}

} // namespace

int program_main(int argc, char** argv) {
    const char* name = case_file_name(argc, argv);
    case_description c{};
    if (name == nullptr || !read_case_file(name, c))
        return 1;

    dos_result step = redirect(standard_input, c.input, false);
    if (!step.ok()) {
        write_status(c.status, "cannot open standard input", step.error);
        return 1;
    }
    step = redirect(standard_output, c.output, true);
    if (step.ok())
        step = redirect(standard_error, c.error, true);
    if (!step.ok()) {
        write_status(c.status, "cannot create standard output or error", step.error);
        return 1;
    }

    dos_result ran = run_program(c.program, c.command_tail, c.variables, c.variable_count);
    if (!ran.ok())
        write_status(c.status, "cannot run the program", ran.error);
    else
        write_status(c.status, nullptr, ran.value);
    return 0;
}
