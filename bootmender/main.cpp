// bootmender: mends "raw" console output of DEC Rainbow 100 MS-DOS by swapping the two bytes
// of a known pair in IO.SYS of the current drive.
#include "data_segment.h"
#include "dos_calls.h"
#include "dos_services.h"
#include "identify.h"
#include "io_sys.h"
#include "program.h"
#include "text_stream.h"

namespace {

constexpr uint8_t no_attributes = 0x00;
constexpr uint8_t system_file_attributes =
    attribute::read_only | attribute::hidden | attribute::system;

// Function 09h takes its text ended by '$'; MS-DOS 1 has no function 40h.
DOS_DATA dos_buffer<27> dos_1_refusal = {"DOS 2.0 or later required$"};

[[noreturn]] void refuse_dos_1() {
    dos_print_string(span_of(dos_1_refusal));
    dos_terminate();
}

void write_banner() {
    put_string(console_output(),
               "\n"
               "This program fixes a bug in \"raw\" console output on the DEC Rainbow 100.\n"
               "It is needed for all versions of Rainbow 100 MS-DOS distributed by DEC.\n"
               "It must be run from ALL disks from which MS-DOS is booted up.\n"
               "\n");
}

void write_version_line(int32_t version_number) {
    text_stream& out = console_output();
    put_string(out, "You are now running MS-DOS version ");
    put_two_decimals(out, static_cast<uint32_t>(version_number), 4);
    put_string(out, "\n");
}

void write_drive_line(char drive_letter) {
    text_stream& out = console_output();
    put_string(out, "Preparing to patch IO.SYS on drive ");
    put_char(out, drive_letter);
    put_string(out, ":\n");
}

void write_missing_file_report() {
    put_string(console_output(), "\nERROR: No file \\IO.SYS on this drive.\n");
}

void write_not_identified_report(int32_t version_number) {
    text_stream& out = console_output();
    if (version_number < 310)
        put_string(out, "\nERROR:  Cannot identify this IO.SYS file.\n");
    else
        put_string(out,
                   "\nThis appears to be a non-DEC release of MS-DOS, version 3.10 or later, such\n"
                   "as those produced by Suitable Solutions.  These do not have the bug.\n");
    put_string(out, "This program's fix is needed only for DEC Rainbow MS-DOS 2.05, 2.11,\n"
                    "2.11-1 and DEC's prereleases of 3.10\n");
}

} // namespace

int program_main(int, char**) {
    if (read_dos_version().major < 2)
        refuse_dos_1();

    // 1. The banner, 2. the running version, 3. its line, 4. the drive line.
    write_banner();
    const int32_t version_number = get_dos_version_number();
    write_version_line(version_number);
    write_drive_line(get_current_drive_letter());

    // 5. IO.SYS made writable, 6. opened, or created where it is missing.
    set_file_attributes(io_sys_name.bytes, no_attributes);
    open_io_sys();

    // 7. An empty IO.SYS is a missing one: reported, and deleted again.
    if (io_sys_is_empty()) {
        write_missing_file_report();
        close_io_sys(failure_place::closing_empty_file);
        delete_io_sys();
        return 0;
    }

    // 8. The identification pass, which patches a recognised file, 9. or the report that
    // none was recognised.
    if (!identify_and_patch())
        write_not_identified_report(version_number);

    // 10. IO.SYS closed, 11. and read-only, hidden and system again.
    close_io_sys(failure_place::closing);
    set_file_attributes(io_sys_name.bytes, system_file_attributes);

    // 12. The start-up code flushes standard output on the way out.
    return 0;
}
