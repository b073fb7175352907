// The host's MS-DOS: what its parts share. Nothing here is visible to the programs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "dos_error.h"
#include "int21.h"

// The segment number that stands for the program's data segment.
constexpr uint16_t host_data_segment = 0x0F00;

// The host address of `length` bytes at segment:offset, or nullptr when they do not lie in
// the data segment.
char* host_resolve(uint16_t segment, uint16_t offset, size_t length);
// The same for a NUL-terminated name; nullptr when the NUL is not inside the segment.
char* host_resolve_name(uint16_t segment, uint16_t offset);

// What a request names at DS:DX: `length` bytes, a NUL-terminated name, or a string ended by
// `terminator` (whose length, without it, goes to `length`). An address outside the data
// segment is a fault of the program, not an error it could handle, so these stop the program
// with a message naming the function.
char* request_bytes(const dos_registers& r, size_t length);
// The same at DS:SI, where function 47h takes its buffer.
char* request_bytes_at_si(const dos_registers& r, size_t length);
const char* request_name(const dos_registers& r);
// `length` bytes at a far address that a request gives (interrupt 25h's packet and buffer),
// stopping the program in the same way, the message naming `request` and `what`.
char* request_far_bytes(const char* request, const char* what, uint16_t segment, uint16_t offset,
                        size_t length);
const char* request_string(const dos_registers& r, char terminator, size_t& length);

class drive;

// The version that function 30h reports unless MSDOS_VERSION sets another: DOSBox's.
constexpr uint8_t default_major_version = 5;
constexpr uint8_t default_minor_version = 0;

struct host_settings {
    // The drive behind each letter, and the host folder or disk image file that it is (a real
    // path); null and empty: no such drive.
    std::shared_ptr<drive> drives[26];
    std::string drive_path[26];
    uint32_t drive_partition[26];  // named by MSDOS_PARTITION_x; 0 where none is
    int current_drive;             // 0 for A
    std::string current_directory; // of the current drive, DOS form without drive: "\DOCS"
    uint8_t major_version;
    uint8_t minor_version;
};

// Reads the MSDOS_* settings; on a bad one, fills `problem` and gives false.
bool load_settings(host_settings& settings, std::string& problem);
// Maps the drive `letter` (0 for A) to the host folder or disk image file at `path`, as the
// setting MSDOS_DRIVE_x does (write-protected as MSDOS_READ_ONLY makes it, and an image's
// partition `partition` as MSDOS_PARTITION_x names it, 0 for its first FAT partition); on
// failure, fills `problem` with the line naming that setting.
bool map_drive(host_settings& settings, int letter, const std::string& path, std::string& problem,
               bool write_protected = false, uint32_t partition = 0);
host_settings& settings();
