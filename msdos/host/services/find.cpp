// Functions 4Eh and 4Fh: finding files and directories by a whole name, or by wildcard one
// after another.
#include <algorithm>
#include <cstring>
#include <memory>

#include "dos_calls.h"
#include "host/drives/drive.h"
#include "host/machine.h"
#include "host/services/services.h"
#include "little_endian.h"

namespace {

// What find first and find next fill: attribute at 15h, time at 16h, date at 18h, size at
// 1Ah and the NUL-terminated name at 1Eh, 13 bytes.
constexpr size_t name_field = 0x1E;
constexpr size_t name_room = 12;

void fill_find_data(char* area, const found_file& found) {
    auto* bytes = reinterpret_cast<uint8_t*>(area);
    bytes[0x15] = found.attributes;
    put_little_endian_word(bytes + 0x16, found.stamp.time);
    put_little_endian_word(bytes + 0x18, found.stamp.date);
    put_little_endian_long(bytes + 0x1A, found.size);
    std::memset(area + name_field, 0, transfer_area_size - name_field);
    std::memcpy(area + name_field, found.name.data(), std::min(found.name.size(), name_room));
}

} // namespace

// Hidden, system and directory entries are found only when CX holds their bit. A name with a
// wildcard begins a search that find next goes on with; a whole name finds one entry, and
// find next after it finds no more.
dos_error service_find_first(dos_registers& r) {
    char* area = machine().transfer.bytes(r);
    parsed_name name;
    drive* on = nullptr;
    if (dos_error e = resolve_file_name(request_name(r), name, on); e != dos_ok)
        return e;
    uint8_t attributes = static_cast<uint8_t>(r.cx);
    found_file found;
    std::unique_ptr<file_search> search;
    if (name.wildcard) {
        search = on->search(name, attributes);
        if (dos_error e = search->next(found); e != dos_ok)
            return e;
    } else if (name.components.empty()) {
        return dos_file_not_found;
    } else if (dos_error e = on->find_one(name, attributes, found); e != dos_ok) {
        return e;
    }

    std::memset(area, 0, transfer_area_size);
    if (search != nullptr)
        machine().searches.keep(area, std::move(search));
    fill_find_data(area, found);
    return dos_ok;
}

dos_error service_find_next(dos_registers& r) {
    char* area = machine().transfer.bytes(r);
    file_search* search = machine().searches.of(area);
    found_file found;
    if (search == nullptr || search->next(found) != dos_ok)
        return dos_no_more_files;
    fill_find_data(area, found);
    return dos_ok;
}
