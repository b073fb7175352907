#include "list_temp_files.h"

#include "buffers.h"
#include "data_segment.h"
#include "dos_calls.h"
#include "error_text.h"
#include "listing_fields.h"
#include "little_endian.h"
#include "name_characters.h"
#include "report.h"
#include "temp_file.h"
#include "temp_file_name.h"
#include "temp_file_shape.h"
#include "text.h"
#include "text_stream.h"
#include "text_summary.h"

namespace {

// The transfer area of the search: what find first and find next found, and where the search
// goes on. Attribute at 15h, time at 16h, date at 18h, the NUL-terminated name at 1Eh.
DOS_DATA dos_buffer<43> search_area;
constexpr size_t found_time = 0x16;
constexpr size_t found_date = 0x18;
constexpr size_t found_name = 0x1E;
constexpr size_t name_room = 13;

// The search pattern, then the path of each temp file in turn.
DOS_DATA temp_path_buffer list_path;
DOS_DATA dos_buffer<8> search_pattern = {"ZOR*.*"};

// Hidden and system temp files are temp files too; folders are not.
constexpr uint16_t search_attributes = attribute::hidden | attribute::system;

struct found_temp_file {
    char name[name_room];
    uint16_t time;
    uint16_t date;
};

// The names come in the directory's order and are listed in the order of their names, from a
// table of fixed size: each pass over the directory keeps the first names above the last one
// listed, so that any number of temp files is listed in a few passes.
constexpr int batch_room = 32;
found_temp_file batch[batch_room];

uint16_t hex_value(const char* digits) {
    uint16_t value = 0;
    for (; *digits != '\0'; ++digits) {
        char u = upper(*digits);
        value = static_cast<uint16_t>(value * 16 + (u <= '9' ? u - '0' : u - 'A' + 10));
    }
    return value;
}

// Names compared as MS-DOS compares them, without regard to case.
int compare_names(const char* a, const char* b) {
    for (; upper(*a) == upper(*b); ++a, ++b)
        if (*a == '\0')
            return 0;
    return static_cast<unsigned char>(upper(*a)) < static_cast<unsigned char>(upper(*b)) ? -1 : 1;
}

// Puts the found file into the batch, which is sorted and holds the first `batch_room` names
// above `floor` ("" before the first pass); gives false when it had to leave a name out.
bool keep_in_batch(int& count, const char* floor) {
    const char* name = search_area.bytes + found_name;
    if (!has_temp_file_shape(name) || (floor[0] != '\0' && compare_names(name, floor) <= 0))
        return true;
    int at = count;
    while (at > 0 && compare_names(name, batch[at - 1].name) < 0)
        --at;
    bool full = count == batch_room;
    if (at == batch_room)
        return false;
    for (int i = full ? batch_room - 1 : count; i > at; --i)
        batch[i] = batch[i - 1];
    found_temp_file& f = batch[at];
    size_t i = 0;
    for (; i + 1 < name_room && name[i] != '\0'; ++i)
        f.name[i] = name[i];
    f.name[i] = '\0';
    f.time = little_endian_word(search_area.bytes + found_time);
    f.date = little_endian_word(search_area.bytes + found_date);
    if (!full)
        ++count;
    return !full;
}

// One pass over the temp directory. Gives the names kept in `count`, and whether every name
// above the floor was kept; false too after a refusal of the search, which is reported.
bool search_pass(const char* floor, int& count, bool& refused) {
    count = 0;
    refused = false;
    temp_directory_path(temp_directory.bytes, search_pattern.bytes, list_path);
    dos_set_transfer_address(span_of(search_area));
    bool all_kept = true;
    dos_result found = dos_find_first(name_of(list_path.bytes), search_attributes);
    while (found.ok()) {
        all_kept = keep_in_batch(count, floor) && all_kept;
        found = dos_find_next();
    }
    if (found.error != dos_file_not_found && found.error != dos_no_more_files) {
        report_system_error(temp_directory.bytes[0] != '\0' ? temp_directory.bytes : ".",
                            found.error);
        refused = true;
    }
    return all_kept;
}

// The drive that the device number in the extension stands for: "A:" for 000.
void put_drive(text_stream& out, const char* name) {
    const char* extension = name;
    while (*extension != '.')
        ++extension;
    uint16_t device = hex_value(extension + 1);
    put_char(out, device < 26 ? static_cast<char>('A' + device) : '?');
    put_char(out, ':');
}

// Reads the temp file as a recovery would, without changing it; gives the first refusal.
dos_error summarise(const char* path, bool& complete, text_summary& text) {
    dos_result opened = dos_open(name_of(path), open_mode::read);
    if (!opened.ok())
        return opened.error;
    completeness check = read_header_and_last_block(opened.value);
    dos_error error = check.first_refusal();
    complete = check.complete();
    if (error == dos_ok && check.header.count == block_size)
        error = read_text(opened.value, [&text](const char* bytes, size_t count) {
                    text.take(bytes, count);
                }).first_refusal;
    text.end();
    dos_close(opened.value);
    return error;
}

// name  drive  date time  size  complete or cut  first line
void list_one(const found_temp_file& f) {
    temp_directory_path(temp_directory.bytes, f.name, list_path);
    bool complete = false;
    text_summary text{};
    dos_error error = summarise(list_path.bytes, complete, text);

    text_stream& out = console_output();
    put_padded(out, f.name, 12);
    put_string(out, "  ");
    put_drive(out, f.name);
    put_string(out, "  ");
    put_stamp(out, f.date, f.time);
    put_string(out, "  ");
    if (error != dos_ok) {
        put_string(out, "cannot be read: ");
        put_string(out, error_text(error));
    } else {
        put_right_aligned(out, text.size, 7);
        put_string(out, "  ");
        if (text.shown > 0) {
            put_padded(out, complete ? "complete" : "cut", 8);
            put_string(out, "  ");
            put_shown(out, text);
        } else {
            put_string(out, complete ? "complete" : "cut");
        }
    }
    put_string(out, "\n");
}

} // namespace

void list_temp_files() {
    char floor[name_room] = "";
    int listed = 0;
    for (;;) {
        int count = 0;
        bool refused = false;
        bool all_kept = search_pass(floor, count, refused);
        if (refused)
            break;
        for (int i = 0; i < count; ++i)
            list_one(batch[i]);
        listed += count;
        if (all_kept || count == 0)
            break;
        for (size_t i = 0; i < name_room; ++i)
            floor[i] = batch[count - 1].name[i];
    }
    text_stream& out = console_output();
    if (listed == 0) {
        put_string(out, "no temp file in ");
        put_string(out, temp_directory.bytes[0] != '\0' ? temp_directory.bytes
                                                        : "the current directory");
        put_string(out, "\n");
    }
    // A listing cut short by its output is reported, so that it is not taken for the whole.
    if (dos_error error = flush(out); error != dos_ok)
        report_system_error("standard output", error);
}
