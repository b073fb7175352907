#include "recover_file.h"

#include "buffers.h"
#include "dos_calls.h"
#include "error_text.h"
#include "file_status.h"
#include "full_path.h"
#include "question.h"
#include "report.h"
#include "temp_file.h"
#include "temp_file_name.h"
#include "text_stream.h"

namespace {

DOS_DATA dos_buffer<2> current_directory_name = {"."};
DOS_DATA temp_path_buffer temp_file_path;

// One lost file in hand: its name as on the command line, its status, and its temp file.
struct recovery {
    const char* lost_file;
    file_status lost;
    const char* temp_path;
    uint16_t temp_file;
};

// How a step on the open temp file ends: the next step follows, or the handling ends with the
// temp file closed and kept, or closed and deleted.
enum class step_end { go_on, keep_temp_file, delete_temp_file };

// 1. The status whose serial and device numbers name the temp file. A lost file that does not
// exist takes them from "." and counts as older than any temp file.
bool get_lost_file_status(recovery& r) {
    dos_error error = status_by_name(r.lost_file, r.lost);
    if (is_no_such_file(error)) {
        if (status_by_name(current_directory_name.bytes, r.lost) != dos_ok)
            r.lost = status_of_current_directory();
        r.lost.modified = 0;
        return true;
    }
    if (error != dos_ok) {
        report_system_error(r.lost_file, error);
        return false;
    }
    return true;
}

// 2. Whether the temp file is the lost file itself, as `zora0000.000` is on drive A: opening
// it as the temp file and creating it as the lost file would empty it. Reported when it is,
// or when it cannot be told (a name too long to follow, a refused call); either way the lost
// file is left alone.
bool is_its_own_temp_file(const recovery& r) {
    sameness answer = sameness::different;
    dos_error error = same_file(r.lost_file, r.temp_path, answer);
    if (error != dos_ok) {
        report_system_error(r.lost_file, error);
        return true;
    }
    if (answer == sameness::same)
        report(r.lost_file, "is its own temp file");
    else if (answer == sameness::cannot_tell)
        report(r.lost_file, "name too long to tell from its temp file");
    return answer != sameness::different;
}

// 3. The temp file opened for reading, as binary data.
bool open_temp_file(recovery& r) {
    dos_result opened = dos_open(name_of(r.temp_path), open_mode::read);
    if (!opened.ok()) {
        report_system_error(r.temp_path, opened.error);
        return false;
    }
    r.temp_file = opened.value;
    return true;
}

// 4. The age check, and 5. the question when the lost file is the newer.
step_end check_age(const recovery& r) {
    file_status temp{};
    dos_error error = status_by_handle(r.temp_file, temp);
    if (error != dos_ok) {
        report_system_error(r.temp_path, error);
        return step_end::keep_temp_file;
    }
    if (r.lost.modified <= temp.modified)
        return step_end::go_on;
    switch (ask_to_recover_newer(r.lost_file)) {
    case answer::yes:
        return step_end::go_on;
    case answer::no:
        return step_end::delete_temp_file;
    case answer::quit:
        break;
    }
    return step_end::keep_temp_file;
}

// A header block or highest-numbered block that did not arrive in full. Either way the temp
// file stays: after a crash its entry is the only pointer to the blocks that did reach the
// disk, and filter mode and a scan of the disk can still read what it holds.
step_end check_block(const recovery& r, block_read block, const char* damage) {
    if (block.count == block_size)
        return step_end::go_on;
    if (block.error != dos_ok)
        report_system_error(r.temp_path, block.error);
    else
        report(r.lost_file, damage);
    return step_end::keep_temp_file;
}

// 6. The header block, and 7. the highest-numbered block, each read in full.
step_end check_completeness(const recovery& r) {
    completeness c = read_header_and_last_block(r.temp_file);
    step_end header = check_block(r, c.header, "bad header in tmp file");
    if (header != step_end::go_on)
        return header;
    return check_block(r, c.last, "bad data block in tmp file");
}

// 8. The output, which must be a file: a device such as NUL or CON keeps none of the text.
step_end open_output(const recovery& r, uint16_t& output) {
    dos_result created = dos_create(name_of(r.lost_file), 0);
    if (!created.ok()) {
        report_system_error(r.lost_file, created.error);
        return step_end::keep_temp_file;
    }
    dos_result info = dos_get_device_info(created.value);
    if (!info.ok() || (info.value & device_info_character_device) != 0) {
        report_system_error(r.lost_file, info.ok() ? dos_access_denied : info.error);
        dos_close(created.value);
        return step_end::keep_temp_file;
    }
    output = created.value;
    return step_end::go_on;
}

// 9. The text, and 10. the clean-up. The temp file goes only once the whole text has reached
// the lost file.
void copy_text_and_clean_up(const recovery& r, uint16_t output_handle) {
    text_stream output = make_text_stream(output_handle, work_area, true);
    dos_error read_error = copy_blocks(r.temp_file, output).first_refusal;
    dos_close(r.temp_file);
    dos_error write_error = close_stream(output);
    if (read_error != dos_ok)
        report_system_error(r.temp_path, read_error);
    if (write_error != dos_ok)
        report_system_error(r.lost_file, write_error);
    if (read_error == dos_ok && write_error == dos_ok)
        dos_remove(name_of(r.temp_path));
}

// The end of a handling before the text: the temp file is closed on every path, and deleted
// where the step said so.
void end_early(const recovery& r, step_end end) {
    dos_close(r.temp_file);
    if (end == step_end::delete_temp_file)
        dos_remove(name_of(r.temp_path));
}

} // namespace

void recover_file(const char* lost_file) {
    recovery r{lost_file, {}, temp_file_path.bytes, 0};

    // 1. Status of the lost file.
    if (!get_lost_file_status(r))
        return;

    // 2. Temp file path, which must lead to another file than the lost file.
    temp_file_name(temp_directory.bytes, lost_file, r.lost.serial_number, r.lost.device_number,
                   temp_file_path);
    if (is_its_own_temp_file(r))
        return;

    // 3. Open.
    if (!open_temp_file(r))
        return;

    // 4. and 5. Age check and question; 6. and 7. header and completeness; 8. output.
    step_end end = check_age(r);
    if (end == step_end::go_on)
        end = check_completeness(r);
    uint16_t output = 0;
    if (end == step_end::go_on)
        end = open_output(r, output);
    if (end != step_end::go_on) {
        end_early(r, end);
        return;
    }

    // 9. Text, and 10. clean-up.
    copy_text_and_clean_up(r, output);
}
