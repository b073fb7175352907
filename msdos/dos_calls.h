// The interrupt 21h functions that the programs use, one typed call each. Every call that can
// fail gives a dos_result: the value MS-DOS returned in AX, or the error code it reported.
#pragma once

#include <cstdint>

#include "data_segment.h"
#include "dos_error.h"

namespace dos_function {
enum : uint8_t {
    terminate = 0x00,
    read_key_with_echo = 0x01,
    print_string = 0x09,
    get_current_drive = 0x19,
    set_transfer_address = 0x1A,
    get_version = 0x30,
    get_drive_parameters = 0x32,
    create = 0x3C,
    open = 0x3D,
    close = 0x3E,
    read = 0x3F,
    write = 0x40,
    remove = 0x41,
    seek = 0x42,
    attributes = 0x43,
    device_control = 0x44,
    get_current_directory = 0x47,
    exit = 0x4C,
    find_first = 0x4E,
    find_next = 0x4F,
    file_time = 0x57,
    create_new = 0x5B,
    // MS-DOS 7.1's FAT32 calls, by the subfunction in AL.
    fat32 = 0x73,
};
}

namespace fat32_function {
enum : uint8_t {
    get_extended_drive_parameters = 0x02,
    extended_absolute_read = 0x05,
};
}

namespace open_mode {
enum : uint8_t {
    read = 0x00,
    write = 0x01,
    read_write = 0x02,
    deny_none = 0x40,
};
}

namespace attribute {
enum : uint8_t {
    read_only = 0x01,
    hidden = 0x02,
    system = 0x04,
    volume = 0x08,
    directory = 0x10,
    archive = 0x20,
    // What a program may set with function 43h or give a new file; the others tell what an
    // entry is.
    settable = read_only | hidden | system | archive,
};
}

// Bit 7 of the device information word: the handle is a character device.
constexpr uint16_t device_info_character_device = 0x0080;

struct dos_result {
    uint16_t value;
    dos_error error;
    bool ok() const { return error == dos_ok; }
};

struct dos_version {
    uint8_t major;
    uint8_t minor;
};

struct dos_file_time {
    uint16_t time; // hours << 11 | minutes << 5 | seconds / 2
    uint16_t date; // (year - 1980) << 9 | month << 5 | day
};

dos_version dos_get_version();
uint8_t dos_get_current_drive(); // 0 for A
uint8_t dos_read_key_with_echo();
void dos_print_string(near_span dollar_terminated);
[[noreturn]] void dos_exit(uint8_t status);
[[noreturn]] void dos_terminate(); // the only way to end under MS-DOS 1

dos_result dos_create(near_span name, uint16_t attributes);
// A new file only: 80 where the name is taken, so that nothing is ever written over (3.0 and
// later; 1 before).
dos_result dos_create_new(near_span name, uint16_t attributes);
dos_result dos_open(near_span name, uint8_t mode);
dos_result dos_close(uint16_t handle);
dos_result dos_read(uint16_t handle, near_span buffer);  // value: bytes read
dos_result dos_write(uint16_t handle, near_span buffer); // value: bytes written
dos_result dos_remove(near_span name);
dos_result dos_seek(uint16_t handle, uint32_t offset_from_start);
dos_result dos_get_attributes(near_span name); // value: the attribute byte
dos_result dos_set_attributes(near_span name, uint16_t attributes);
dos_result dos_get_device_info(uint16_t handle); // value: the device information word
dos_result dos_get_file_time(uint16_t handle, dos_file_time& stamp);
// The current directory of a drive (0 the current drive, 1 for A) into a buffer of 64 bytes:
// from the root, without drive or leading backslash ("DOCS\OLD"; empty at the root).
dos_result dos_get_current_directory(uint8_t drive, dos_buffer<64>& directory);
void dos_set_transfer_address(near_span area);
// Find first fills the transfer area with what it found and where the search goes on; find
// next, given the same area, finds the next match (18: no more files). `*` and `?` match as
// MS-DOS matches 8.3 names.
dos_result dos_find_first(near_span pattern, uint16_t attributes);
dos_result dos_find_next();

constexpr uint16_t standard_input = 0;
constexpr uint16_t standard_output = 1;
constexpr uint16_t standard_error = 2;
