// The volume's searches (find first and find next): the entries of one directory that a
// pattern and the search attributes select, in the directory's order.
#include "fat/volume.h"

#include <cstring>

#include "fat/path_lookup.h"
#include "fat/volume_state.h"

namespace fat {

namespace {

constexpr uint8_t special_attributes = attribute::hidden | attribute::system | attribute::directory;
// Read-only, hidden, system and volume bits together mark an entry that holds part of a long file
// name.
constexpr uint8_t long_name_attributes = 0x0F;

found_file found_of(const dir_entry& entry) {
    found_file f;
    f.name = text_of_entry_name(entry.name);
    f.attributes = entry.attributes;
    f.stamp = dos_file_time{entry.time, entry.date};
    f.size = entry.size;
    return f;
}

// The order of the tests matters. Long-name entries carry the volume bit, so they must go first or
// a search for the label would return them. A label is skipped when 08h is combined with other
// bits. Last, each special bit of the entry must be wanted: 02h does not find an entry with 06h,
// as its system bit remains.
bool attributes_match(uint8_t wanted, uint8_t has) {
    if ((has & long_name_attributes) == long_name_attributes)
        return false;
    if (wanted == attribute::volume)
        return (has & attribute::volume) != 0;
    if ((has & attribute::volume) != 0)
        return false;
    return (has & special_attributes & ~wanted) == 0;
}

} // namespace

dos_error volume::find_first(const dos_path& pattern, uint8_t attributes, search& state,
                             found_file& found) {
    if (dos_error e = state_->notice_another_writer(); e != dos_ok)
        return e;
    if (pattern.empty())
        return dos_path_not_found;
    volume_state& v = *state_;
    directory parent(*v.sectors, *v.table, v.parameters);
    if (dos_error e = parent_of(v, pattern, parent); e != dos_ok)
        return e;
    // Reset only once the directory is found, so a bad path leaves the caller's search as it was.
    state = search{};
    state.directory = parent.which();
    state.attributes = attributes;
    if (!entry_name_of(pattern.back(), true, state.pattern))
        return dos_file_not_found;
    state.next_index = 0;
    dos_error e = find_next(state, found);
    // A plain name that matches nothing is reported as file not found, a pattern with `?` as no
    // more files.
    bool wildcard = std::memchr(state.pattern, '?', sizeof state.pattern) != nullptr;
    return e == dos_no_more_files && !wildcard ? dos_file_not_found : e;
}

// Nothing stays open between calls: the directory is opened again from `state`, and the index
// counts raw entries, deleted ones included.
dos_error volume::find_next(search& state, found_file& found) {
    if (dos_error e = state_->notice_another_writer(); e != dos_ok)
        return e;
    volume_state& v = *state_;
    directory d(*v.sectors, *v.table, v.parameters);
    if (dos_error e = d.open(state.directory); e != dos_ok)
        return e;
    uint8_t raw[entry_size];
    entry_place place;
    for (uint32_t i = state.next_index; i < d.entry_count(); ++i) {
        if (dos_error e = d.read(i, raw, place); e != dos_ok)
            return e;
        // A first byte of 0 marks the end of the entries in use.
        if (raw[0] == 0)
            break;
        dir_entry entry = decode_entry(raw, v.parameters);
        if (raw[0] == deleted_mark || !attributes_match(state.attributes, entry.attributes) ||
            !name_matches(state.pattern, entry.name))
            continue;
        // A match at index 5 stores 6. A failed read leaves the index where this call began.
        state.next_index = i + 1;
        found = found_of(entry);
        return dos_ok;
    }
    state.next_index = d.entry_count();
    return dos_no_more_files;
}

} // namespace fat
