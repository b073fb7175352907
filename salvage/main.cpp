// salvage: recovers the text of files that a text editor was editing when it stopped without
// saving, from the temp files it left; or, as a filter, turns a temp file on standard input
// into its text on standard output; or, with -l, lists the temp files and what they hold; or,
// with -s, scans the disk for the texts of temp files that the file system lost.
#include "buffers.h"
#include "dos_calls.h"
#include "file_status.h"
#include "list_temp_files.h"
#include "program.h"
#include "recover_file.h"
#include "report.h"
#include "scan_disk.h"
#include "temp_directory.h"
#include "temp_file.h"
#include "text.h"
#include "text_stream.h"

namespace {

void print_usage(const char* program_name, const char* arguments) {
    text_stream& err = console_error();
    put_string(err, "usage: ");
    put_string(err, program_name);
    put_string(err, arguments);
}

// Standard input is the temp file itself, so the blocks are reached by positioning it. A text
// that could not be read or written in full is reported, and so is a temp file that ends
// before a block it lists or lists none, so that a text cut short is not taken for the whole.
void run_filter_mode() {
    if (read_block(standard_input, header_buffer).count < block_size) {
        put_string(console_error(), "couldn't get header\n");
        return;
    }
    // The text goes out in writes as large as a recovery's.
    text_stream out = make_text_stream(standard_output, work_area, true);
    copy_report copied = copy_blocks(standard_input, out);
    dos_error write_error = flush(out);
    if (copied.first_refusal != dos_ok)
        report_system_error("standard input", copied.first_refusal);
    else if (header_word(1) == 0)
        report("standard input", "the temp file lists no block");
    else if (copied.first_missing_block != 0)
        report_block("standard input", "the temp file ends before block",
                     copied.first_missing_block);
    if (write_error != dos_ok)
        report_system_error("standard output", write_error);
}

} // namespace

int program_main(int argc, char** argv) {
    if (dos_get_version().major < 2)
        dos_terminate();

    // 1. The program name.
    const char* program_name = argv[0];
    int next = 1;

    // 2. The temp directory from the environment, 3. unless -d gives one.
    temp_directory_value chosen = temp_directory_from_environment();
    if (argc >= 3 && same_text(argv[1], "-d")) {
        chosen = temp_directory_from_option(argv[2]);
        next = 3;
    }

    // The listing of the temp directory takes no lost file.
    if (next < argc && same_text(argv[next], "-l")) {
        if (next + 1 < argc)
            print_usage(program_name, " [-d tmpdir] -l\n");
        else if (set_temp_directory(chosen, program_name))
            list_temp_files();
        return 0;
    }

    // The scan of the temp directory's drive takes at most a folder for what it finds.
    if (next < argc && same_text(argv[next], "-s")) {
        if (next + 2 < argc)
            print_usage(program_name, " [-d tmpdir] -s [folder]\n");
        else if (set_temp_directory(chosen, program_name))
            scan_disk(next + 1 < argc ? argv[next + 1] : nullptr);
        return 0;
    }

    // 4. Each lost file in turn, 5. or with none the usage or filter mode. Only the lost
    // files and the listing use the temp directory, so only they are held up by a value that
    // does not fit.
    if (next < argc) {
        if (set_temp_directory(chosen, program_name))
            for (; next < argc; ++next)
                recover_file(argv[next]);
    } else if (is_character_device(standard_input)) {
        print_usage(program_name, " [-d tmpdir] lostfile...\n");
    } else {
        run_filter_mode();
    }

    // 6. The start-up code flushes standard output on the way out.
    return 0;
}
