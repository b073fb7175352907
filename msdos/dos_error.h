// MS-DOS error codes, numbered as MS-DOS numbers them.
#pragma once

#include <cstdint>

enum dos_error : uint16_t {
    dos_ok = 0,
    dos_invalid_function = 1,
    dos_file_not_found = 2,
    dos_path_not_found = 3,
    dos_too_many_open_files = 4,
    dos_access_denied = 5,
    dos_invalid_handle = 6,
    dos_insufficient_memory = 8,
    dos_invalid_access = 12,
    dos_invalid_data = 13,
    dos_invalid_drive = 15,
    dos_no_more_files = 18,
    dos_write_protected = 19,
    dos_write_fault = 29,
    dos_general_failure = 31,
    dos_sharing_violation = 32,
    // MS-DOS reports a full disk by writing fewer bytes than asked, not with a code. The
    // runtime gives that outcome this number, which later MS-DOS versions use for it.
    dos_disk_full = 39,
    dos_file_exists = 80,
};
