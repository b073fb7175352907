// Function 4Eh: finding a file or directory by its name.
#include <algorithm>
#include <cstring>

#include "dos_calls.h"
#include "host/drives/drive.h"
#include "host/machine.h"
#include "host/services.h"

namespace {

// What find-first fills: attribute at 15h, time at 16h, date at 18h, size at 1Ah and the
// NUL-terminated name at 1Eh, 13 bytes.
constexpr size_t name_field = 0x1E;
constexpr size_t name_room = 12;

void put_word(char* at, uint16_t value) {
    at[0] = static_cast<char>(value & 0xFF);
    at[1] = static_cast<char>(value >> 8);
}

} // namespace

// Hidden, system and directory entries are found only when CX holds their bit. A name with a
// wildcard finds nothing: only whole names are served.
dos_error service_find_first(dos_registers& r) {
    char* area = machine().transfer.bytes(r);
    parsed_name name;
    drive* on = nullptr;
    if (dos_error e = resolve_file_name(request_name(r), name, on); e != dos_ok)
        return e;
    if (name.wildcard)
        return name_with_wildcard(*on, name, dos_no_more_files);
    if (name.components.empty())
        return dos_file_not_found;
    found_file found;
    if (dos_error e = on->find_first(name, static_cast<uint8_t>(r.cx), found); e != dos_ok)
        return e;

    std::memset(area, 0, transfer_area_size);
    area[0x15] = static_cast<char>(found.attributes);
    put_word(area + 0x16, found.stamp.time);
    put_word(area + 0x18, found.stamp.date);
    put_word(area + 0x1A, static_cast<uint16_t>(found.size & 0xFFFF));
    put_word(area + 0x1C, static_cast<uint16_t>(found.size >> 16));
    std::memcpy(area + name_field, found.name.data(), std::min(found.name.size(), name_room));
    return dos_ok;
}
