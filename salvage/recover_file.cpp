#include "recover_file.h"

#include "buffers.h"
#include "dos_calls.h"
#include "error_text.h"
#include "file_status.h"
#include "full_path.h"
#include "question.h"
#include "system_error.h"
#include "temp_file.h"
#include "temp_file_name.h"
#include "text_stream.h"

namespace {

DOS_DATA dos_buffer<2> current_directory_name = {"."};
DOS_DATA temp_path_buffer temp_file_path;
// The lost file's new text on its way to the disk, in writes as large as standard output's.
DOS_DATA dos_buffer<16384> lost_file_buffer;

// The status whose serial and device numbers name the temp file. A lost file that does not
// exist takes them from "." and counts as older than any temp file.
bool lost_file_status(const char* lost_file, file_status& status) {
    dos_error error = status_by_name(lost_file, status);
    if (is_no_such_file(error)) {
        if (status_by_name(current_directory_name.bytes, status) != dos_ok)
            status = status_of_current_directory();
        status.modified = 0;
        return true;
    }
    if (error != dos_ok) {
        report_system_error(lost_file, error);
        return false;
    }
    return true;
}

// A header block or highest-numbered block that did not arrive in full. A short one means the
// editor never finished the temp file, which goes. A refused read says nothing about the temp
// file, which may hold the only copy of the text: it stays.
void reject_temp_file(const char* lost_file, const char* temp_path, uint16_t temp_file,
                      block_read block, const char* damage) {
    if (block.error != dos_ok) {
        report_system_error(temp_path, block.error);
        dos_close(temp_file);
        return;
    }
    put_string(console_error(), lost_file);
    put_string(console_error(), damage);
    dos_close(temp_file);
    dos_remove(name_of(temp_path));
}

// Whether the temp file is the lost file itself, as `zora0000.000` is on drive A: opening it
// as the temp file and creating it as the lost file would empty it. Reported when it is, or
// when it cannot be told; either way the lost file is left alone.
bool is_its_own_temp_file(const char* lost_file, const char* temp_path) {
    bool same = false;
    dos_error error = same_file(lost_file, temp_path, same);
    if (error != dos_ok) {
        report_system_error(lost_file, error);
        return true;
    }
    if (same) {
        put_string(console_error(), lost_file);
        put_string(console_error(), ": is its own temp file\n");
    }
    return same;
}

} // namespace

void recover_file(const char* lost_file) {
    // 1. Status of the lost file.
    file_status lost{};
    if (!lost_file_status(lost_file, lost))
        return;

    // 2. Temp file path, which must lead to another file than the lost file.
    temp_file_name(temp_directory.bytes, lost_file, lost.serial_number, lost.device_number,
                   temp_file_path);
    const char* temp_path = temp_file_path.bytes;
    if (is_its_own_temp_file(lost_file, temp_path))
        return;

    // 3. Open.
    dos_result opened = dos_open(name_of(temp_path), open_mode::read);
    if (!opened.ok()) {
        report_system_error(temp_path, opened.error);
        return;
    }
    uint16_t temp_file = opened.value;

    // 4. Age check, and 5. the question when the lost file is the newer.
    file_status temp{};
    dos_error temp_status = status_by_handle(temp_file, temp);
    if (temp_status != dos_ok) {
        report_system_error(temp_path, temp_status);
        dos_close(temp_file);
        return;
    }
    if (lost.modified > temp.modified) {
        answer choice = ask_to_recover_newer(lost_file);
        if (choice != answer::yes) {
            dos_close(temp_file);
            if (choice == answer::no)
                dos_remove(name_of(temp_path));
            return;
        }
    }

    // 6. Header.
    block_read header = read_block(temp_file, header_buffer);
    if (header.count < block_size) {
        reject_temp_file(lost_file, temp_path, temp_file, header, ": bad header in tmp file\n");
        return;
    }

    // 7. Completeness: the highest-numbered block read in full.
    block_read last = read_block_at(temp_file, highest_numbered_block(), block_buffer);
    if (last.count < block_size) {
        reject_temp_file(lost_file, temp_path, temp_file, last, ": bad data block in tmp file\n");
        return;
    }

    // 8. Output, which must be a file: a device such as NUL or CON keeps none of the text.
    dos_result created = dos_create(name_of(lost_file), 0);
    if (!created.ok()) {
        report_system_error(lost_file, created.error);
        dos_close(temp_file);
        return;
    }
    dos_result info = dos_get_device_info(created.value);
    if (!info.ok() || (info.value & device_info_character_device) != 0) {
        report_system_error(lost_file, info.ok() ? dos_access_denied : info.error);
        dos_close(created.value);
        dos_close(temp_file);
        return;
    }

    // 9. Text.
    text_stream output = make_text_stream(created.value, lost_file_buffer, true);
    dos_error read_error = copy_blocks(temp_file, output);

    // 10. Clean-up. The temp file goes only once the whole text has reached the lost file.
    dos_close(temp_file);
    dos_error write_error = close_stream(output);
    if (read_error != dos_ok)
        report_system_error(temp_path, read_error);
    if (write_error != dos_ok)
        report_system_error(lost_file, write_error);
    if (read_error == dos_ok && write_error == dos_ok)
        dos_remove(name_of(temp_path));
}
