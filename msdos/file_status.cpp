/*
 * Builds a file_status from MS-DOS calls: by name through a directory search, by handle through
 * the device word and the file time. Both routes pack the time stamp with one helper, so their
 * results compare directly. Look-ups by name share one static search area, and each overwrites
 * what the last one left.
 */
#include "file_status.h"

#include "data_segment.h"
#include "dos_calls.h"
#include "little_endian.h"
#include "name_characters.h"

namespace {

// The disk transfer area that find-first fills: attribute at 15h, time at 16h, date at 18h.
DOS_DATA dos_buffer<43> find_area;

uint16_t drive_of(const char* name) {
    char letter = name[0];
    // The NUL test comes first, so an empty name is not read past its end.
    if (letter != '\0' && name[1] == ':') {
        if (letter >= 'a' && letter <= 'z')
            return static_cast<uint16_t>(letter - 'a');
        if (letter >= 'A' && letter <= 'Z')
            return static_cast<uint16_t>(letter - 'A');
    }
    return dos_get_current_drive();
}

uint32_t modification_key(uint16_t date, uint16_t time) {
    // The cast must precede the shift, or a date from 0x8000 up would reach the sign bit of an
    // int. Date 0x5A21 with time 0x6000 gives 0x5A216000.
    return static_cast<uint32_t>(date) << 16 | time;
}

} // namespace

dos_error status_by_name(const char* name, file_status& status) {
    // Find-first would accept a wildcard and give the status of whichever file matched first.
    if (has_wildcard(name))
        return dos_file_not_found;
    // Must come before the search, which writes its record to the current transfer address.
    dos_set_transfer_address(span_of(find_area));
    dos_result found =
        dos_find_first(name_of(name), attribute::hidden | attribute::system | attribute::directory);
    // A search that matches nothing ends with "no more files"; for a single name that means the
    // file does not exist.
    if (!found.ok())
        return found.error == dos_no_more_files ? dos_file_not_found : found.error;
    status.serial_number = 0;
    status.device_number = drive_of(name);
    status.modified = modification_key(little_endian_word(find_area.bytes + 0x18),
                                       little_endian_word(find_area.bytes + 0x16));
    return dos_ok;
}

dos_error status_by_handle(uint16_t handle, file_status& status) {
    dos_result info = dos_get_device_info(handle);
    if (!info.ok())
        return info.error;
    dos_file_time stamp{};
    dos_result times = dos_get_file_time(handle, stamp);
    if (!times.ok())
        return times.error;
    status.serial_number = 0;
    // For a file, the low six bits of the device word are the drive number.
    status.device_number = info.value & 0x3F;
    status.modified = modification_key(stamp.date, stamp.time);
    return dos_ok;
}

bool is_character_device(uint16_t handle) {
    dos_result info = dos_get_device_info(handle);
    return info.ok() && (info.value & device_info_character_device) != 0;
}

file_status status_of_current_directory() {
    return file_status{0, dos_get_current_drive(), 0};
}
