// Functions 1Ah and 4Eh: the disk transfer area, and finding a file or directory by its name.
#include <cstring>
#include <sys/stat.h>

#include "data_segment.h"
#include "dos_calls.h"
#include "host/attributes.h"
#include "host/errors.h"
#include "host/names.h"
#include "host/services.h"
#include "host/times.h"

namespace {

// What find-first fills: attribute at 15h, time at 16h, date at 18h, size at 1Ah and the
// NUL-terminated name at 1Eh, 13 bytes.
constexpr size_t transfer_area_size = 0x2B;
constexpr size_t name_field = 0x1E;
constexpr size_t name_room = 12;

// MS-DOS gives every program a transfer area of its own: the 128 bytes at offset 80h of its
// PSP. Here they lie in the data segment, and serve until a function 1Ah names another area.
DOS_DATA dos_buffer<0x80> prefix_transfer_area;

bool transfer_area_set = false;
uint16_t transfer_segment = 0;
uint16_t transfer_offset = 0;

void put_word(char* at, uint16_t value) {
    at[0] = static_cast<char>(value & 0xFF);
    at[1] = static_cast<char>(value >> 8);
}

char* transfer_area(const dos_registers& r) {
    if (!transfer_area_set)
        return prefix_transfer_area.bytes;
    dos_registers at{};
    at.ax = r.ax;
    at.ds = transfer_segment;
    at.dx = transfer_offset;
    return request_bytes(at, transfer_area_size);
}

} // namespace

char* default_transfer_area() {
    return prefix_transfer_area.bytes;
}

void reset_transfer_area() {
    transfer_area_set = false;
}

void service_set_transfer_address(dos_registers& r) {
    request_bytes(r, transfer_area_size);
    transfer_segment = r.ds;
    transfer_offset = r.dx;
    transfer_area_set = true;
}

// Hidden, system and directory entries are found only when CX holds their bit. A name with a
// wildcard finds nothing: only whole names are served.
dos_error service_find_first(dos_registers& r) {
    char* area = transfer_area(r);
    host_name name;
    if (dos_error e = resolve_file_name(request_name(r), name); e != dos_ok)
        return e;
    if (name.wildcard)
        return dos_no_more_files;
    if (!name.exists || name.entry.empty())
        return dos_file_not_found;
    struct stat st;
    if (stat(name.path.c_str(), &st) != 0)
        return last_host_error();
    uint8_t attributes = 0;
    if (dos_error e = read_attributes(name.path, attributes); e != dos_ok)
        return e;
    uint8_t special = attributes & (attribute::hidden | attribute::system | attribute::directory);
    if ((special & ~r.cx) != 0)
        return dos_file_not_found;

    std::memset(area, 0, transfer_area_size);
    area[0x15] = static_cast<char>(attributes);
    dos_file_time stamp = stamp_from_host_time(st.st_mtime);
    put_word(area + 0x16, stamp.time);
    put_word(area + 0x18, stamp.date);
    uint32_t size = S_ISDIR(st.st_mode)       ? 0
                    : st.st_size > 0xFFFFFFFF ? 0xFFFFFFFF
                                              : static_cast<uint32_t>(st.st_size);
    put_word(area + 0x1A, static_cast<uint16_t>(size & 0xFFFF));
    put_word(area + 0x1C, static_cast<uint16_t>(size >> 16));
    for (size_t i = 0; i < name_room && i < name.entry.size(); ++i)
        area[name_field + i] = upper(name.entry[i]);
    return dos_ok;
}
