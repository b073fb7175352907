/*
 * Finds, adds and deletes entries in FAT directories, and converts file names to and from their
 * 11-byte stored form. open lists the directory's sectors in order; from then on an entry's index
 * alone gives its sector and offset, in a fixed area and a cluster chain alike. read keeps one
 * sector buffered, while writes go past that buffer to the sector layer, so the code that rewrites
 * entries drops it first. add and remove gather long-name slots with slots_before and delete them
 * through mark_deleted before they finish. A directory must be opened successfully before its
 * entries are used.
 */
#include "fat/directory.h"

#include <cstring>

#include "little_endian.h"
#include "name_characters.h"

namespace fat {

namespace {

bool allowed_in_name(uint8_t c) {
    auto character = static_cast<char>(c);
    return c > 0x20 && c != 0x7F && !is_forbidden_in_name(character) && !is_separator(character) &&
           character != '.' && character != '*' && character != '?';
}

// One part of a name (up to `room` bytes) into `out`, padded with spaces.
bool put_part(const std::string& part, size_t room, bool wildcards, uint8_t* out) {
    std::memset(out, ' ', room);
    size_t n = 0;
    for (char ch : part) {
        auto c = static_cast<uint8_t>(ch);
        if (wildcards && c == '*') {
            for (; n < room; ++n)
                out[n] = '?';
            return true;
        }
        if (n == room || !(allowed_in_name(c) || (wildcards && c == '?')))
            return false;
        out[n++] = static_cast<uint8_t>(upper(ch));
    }
    return true;
}

// An entry's first cluster is the word at 1Ah. A FAT32 volume keeps the high word at 14h, where
// FAT12 and FAT16 volumes hold other systems' bytes, which an entry rewritten keeps.
uint32_t first_cluster_of(const uint8_t* raw, const volume_parameters& volume) {
    uint32_t high = volume.is_fat32() ? little_endian_word(raw + 20) : 0;
    return (high << 16 | little_endian_word(raw + 26)) & volume.codec->mask;
}

void put_first_cluster(uint8_t* raw, uint32_t cluster, const volume_parameters& volume) {
    put_little_endian_word(raw + 26, static_cast<uint16_t>(cluster));
    if (volume.is_fat32())
        put_little_endian_word(raw + 20, static_cast<uint16_t>(cluster >> 16));
}

} // namespace

dir_entry decode_entry(const uint8_t* raw, const volume_parameters& volume) {
    dir_entry e;
    std::memcpy(e.name, raw, 11);
    e.attributes = raw[11];
    e.time = little_endian_word(raw + 22);
    e.date = little_endian_word(raw + 24);
    e.first_cluster = first_cluster_of(raw, volume);
    e.size = little_endian_long(raw + 28);
    return e;
}

dos_error write_entry(sector_io& sectors, const volume_parameters& volume, const entry_place& place,
                      const dir_entry& e, other_bytes other) {
    std::vector<uint8_t> sector(sectors.sector_size());
    // The whole entry must lie inside the sector, or the copies below would run past the buffer.
    if (place.offset + entry_size > sector.size())
        return dos_general_failure;
    if (dos_error error = sectors.read(place.sector, 1, sector.data()); error != dos_ok)
        return error;
    // The sector as read is kept, because write_over takes both the old and the new bytes.
    std::vector<uint8_t> before = sector;
    uint8_t* raw = sector.data() + place.offset;
    if (other == other_bytes::cleared)
        std::memset(raw, 0, entry_size);
    std::memcpy(raw, e.name, 11);
    raw[11] = e.attributes;
    put_little_endian_word(raw + 22, e.time);
    put_little_endian_word(raw + 24, e.date);
    put_first_cluster(raw, e.first_cluster, volume);
    put_little_endian_long(raw + 28, e.size);
    return sectors.write_over(place.sector, 1, before.data(), sector.data());
}

bool entry_name_of(const std::string& component, bool wildcards, uint8_t (&name)[11]) {
    // These two are stored as plain dots; the split below would refuse them for their empty base.
    if (component == "." || component == "..") {
        std::memset(name, ' ', 11);
        std::memcpy(name, component.data(), component.size());
        return true;
    }
    // Splits at the first dot. "A.B.C" leaves "B.C" as the extension, which put_part refuses for
    // its dot, while "README." passes with a blank extension.
    size_t dot = component.find('.');
    std::string base = component.substr(0, dot);
    std::string extension = dot == std::string::npos ? "" : component.substr(dot + 1);
    if (base.empty() || !put_part(base, 8, wildcards, name) ||
        !put_part(extension, 3, wildcards, name + 8))
        return false;
    // A real first byte of E5h would read as a deleted entry, so it is stored as 05h;
    // text_of_entry_name turns it back.
    if (name[0] == deleted_mark)
        name[0] = 0x05;
    return true;
}

std::string text_of_entry_name(const uint8_t (&name)[11]) {
    std::string text;
    for (int i = 0; i < 8 && name[i] != ' '; ++i)
        text += static_cast<char>(i == 0 && name[i] == 0x05 ? deleted_mark : name[i]);
    if (name[8] != ' ') {
        text += '.';
        for (int i = 8; i < 11 && name[i] != ' '; ++i)
            text += static_cast<char>(name[i]);
    }
    return text;
}

// Rotates the sum right by one bit before adding each of the 11 stored bytes, padding included.
// After "A" the sum is 41h; a space then makes it A0h + 20h = C0h.
uint8_t long_name_checksum(const uint8_t (&name)[11]) {
    uint8_t sum = 0;
    for (uint8_t c : name)
        sum = static_cast<uint8_t>(((sum & 1) << 7) + (sum >> 1) + c);
    return sum;
}

bool name_matches(const uint8_t (&pattern)[11], const uint8_t (&name)[11]) {
    for (int i = 0; i < 11; ++i) {
        if (pattern[i] != '?' &&
            upper(static_cast<char>(pattern[i])) != upper(static_cast<char>(name[i])))
            return false;
    }
    return true;
}

dos_error directory::open(directory_id which) {
    which_ = which;
    // No sector has this number in use here, so the first read cannot take bytes left from a
    // directory opened earlier.
    buffered_ = UINT32_MAX;
    buffer_.resize(volume_.sector_size);
    sectors_of_directory_.clear();
    if (which.is_root() && volume_.is_fat32())
        return open_chain(volume_.root_cluster);
    if (which.is_root()) {
        open_area(volume_.root_start, volume_.root_sectors, volume_.root_entries);
        return dos_ok;
    }
    return open_chain(which.first_cluster());
}

void directory::open_area(uint32_t first_sector, uint32_t sectors, uint32_t entries) {
    in_chain_ = false;
    for (uint32_t s = 0; s < sectors; ++s)
        sectors_of_directory_.push_back(first_sector + s);
    entry_count_ = entries;
}

dos_error directory::open_chain(uint32_t first_cluster) {
    in_chain_ = true;
    // Set before the chain is followed, so that a chain that fails leaves a directory with no
    // entries to read.
    entry_count_ = 0;
    std::vector<uint32_t> clusters;
    if (dos_error e = table_.chain(first_cluster, clusters); e != dos_ok)
        return e;
    for (uint32_t cluster : clusters) {
        for (uint32_t s = 0; s < volume_.sectors_per_cluster; ++s)
            sectors_of_directory_.push_back(volume_.first_sector_of(cluster) + s);
    }
    entry_count_ = entries_in_sectors();
    return dos_ok;
}

dos_error directory::read(uint32_t index, uint8_t (&raw)[entry_size], entry_place& place) {
    if (index >= entry_count())
        return dos_no_more_files;
    // With 512-byte sectors there are 16 entries in each: index 19 is in the second listed sector,
    // at byte 3 * 32 = 96.
    uint32_t per_sector = volume_.sector_size / entry_size;
    uint32_t sector = sectors_of_directory_[index / per_sector];
    if (sector != buffered_) {
        // Forgotten before the read, so that a failure halfway cannot leave mixed bytes passing
        // for the old sector.
        buffered_ = UINT32_MAX;
        if (dos_error e = sectors_.read(sector, 1, buffer_.data()); e != dos_ok)
            return e;
        buffered_ = sector;
    }
    place.sector = sector;
    place.offset = index % per_sector * entry_size;
    place.index = index;
    std::memcpy(raw, buffer_.data() + place.offset, entry_size);
    return dos_ok;
}

dos_error directory::lookup(const uint8_t (&name)[11], dir_entry& entry, entry_place& place) {
    uint8_t raw[entry_size];
    for (uint32_t i = 0;; ++i) {
        dos_error e = read(i, raw, place);
        if (e == dos_no_more_files)
            return dos_file_not_found;
        if (e != dos_ok)
            return e;
        if (raw[0] == 0)
            return dos_file_not_found;
        // The volume label bit 08h is also set in the long-name attribute 0Fh, so this one test
        // passes over both.
        if (raw[0] == deleted_mark || (raw[11] & 0x08) != 0)
            continue;
        // The caller's entry is overwritten by each candidate, so it holds the file sought only
        // when the result is dos_ok.
        entry = decode_entry(raw, volume_);
        if (name_matches(name, entry.name))
            return dos_ok;
    }
}

// Takes the first slot that is deleted or marks the end. Orphaned long-name slots are cleared
// before the entry is written, so a failure there adds nothing.
dos_error directory::add(const dir_entry& entry, entry_place& place) {
    uint8_t raw[entry_size];
    uint32_t i = 0;
    for (;; ++i) {
        dos_error e = read(i, raw, place);
        if (e == dos_no_more_files) {
            if (!in_chain_)
                return dos_access_denied;
            if (dos_error g = grow(); g != dos_ok)
                return g;
            // The same index is now the first entry of the new zeroed cluster, so the loop ends on
            // it.
            e = read(i, raw, place);
        }
        if (e != dos_ok)
            return e;
        if (raw[0] == deleted_mark || raw[0] == 0)
            break;
    }
    // Without a name, slots_before takes every live slot directly in front, whatever its checksum;
    // one left there could be read as part of the new entry's long name.
    std::vector<uint32_t> orphans;
    if (dos_error e = slots_before(i, nullptr, orphans); e != dos_ok)
        return e;
    if (dos_error e = mark_deleted(orphans); e != dos_ok)
        return e;
    if (dos_error e = read(i, raw, place); e != dos_ok)
        return e;
    if (raw[0] == 0)
        return add_at_end(i, entry, place);
    buffered_ = UINT32_MAX;
    return write_entry(sectors_, volume_, place, entry, other_bytes::cleared);
}

dos_error directory::remove(const entry_place& place) {
    uint8_t raw[entry_size];
    entry_place at;
    if (dos_error e = read(place.index, raw, at); e != dos_ok)
        return e;
    // The index must still lead to the sector and offset that the caller holds; otherwise another
    // entry would be deleted.
    if (at.key() != place.key())
        return dos_general_failure;
    uint8_t name[11];
    std::memcpy(name, raw, sizeof name);
    std::vector<uint32_t> doomed;
    if (dos_error e = slots_before(place.index, &name, doomed); e != dos_ok)
        return e;
    // Added last to keep the indexes ascending. If a later sector's write fails, the 8.3 entry is
    // still there, at worst without its long name.
    doomed.push_back(place.index);
    return mark_deleted(doomed);
}

namespace {

bool is_live_long_name_slot(const uint8_t (&raw)[entry_size]) {
    constexpr uint8_t long_name = 0x0F;
    constexpr uint8_t kind_bits = 0x3F;
    // The two top attribute bits are ignored, but all four low ones must be set, so a plain volume
    // label does not count.
    return raw[0] != 0 && raw[0] != deleted_mark && (raw[11] & kind_bits) == long_name;
}

} // namespace

dos_error directory::slots_before(uint32_t index, const uint8_t (*name)[11],
                                  std::vector<uint32_t>& slots) {
    constexpr uint8_t last_slot = 0x40;
    constexpr uint8_t sequence_bits = 0x1F;
    uint8_t sum = name != nullptr ? long_name_checksum(*name) : 0;
    uint8_t raw[entry_size];
    entry_place place;
    // Walks backwards, as the slot nearest the entry has sequence number 1 and the farthest
    // carries the 40h flag. For an entry at index 9, slot 8 starting with 01h and slot 7 with 42h
    // give the list 7, 8. Index 0 has nothing before it.
    for (uint32_t i = index, sequence = 1; i-- > 0; ++sequence) {
        if (dos_error e = read(i, raw, place); e != dos_ok)
            return e;
        if (!is_live_long_name_slot(raw))
            break;
        if (name != nullptr && (raw[13] != sum || (raw[0] & sequence_bits) != sequence))
            break;
        slots.insert(slots.begin(), i);
        if (name != nullptr && (raw[0] & last_slot) != 0)
            break;
    }
    return dos_ok;
}

dos_error directory::mark_deleted(const std::vector<uint32_t>& indexes) {
    uint32_t per_sector = volume_.sector_size / entry_size;
    std::vector<uint8_t> sector(volume_.sector_size);
    std::vector<uint8_t> before(volume_.sector_size);
    // The outer loop takes one sector per pass and the inner one marks all its indexes. With 16
    // entries per sector, indexes 14, 15 and 16 take two writes. An empty list writes nothing.
    for (size_t i = 0; i < indexes.size();) {
        uint32_t at = sectors_of_directory_[indexes[i] / per_sector];
        if (dos_error e = sectors_.read(at, 1, sector.data()); e != dos_ok)
            return e;
        before = sector;
        for (; i < indexes.size() && sectors_of_directory_[indexes[i] / per_sector] == at; ++i)
            sector[indexes[i] % per_sector * entry_size] = deleted_mark;
        buffered_ = UINT32_MAX;
        if (dos_error e = sectors_.write_over(at, 1, before.data(), sector.data()); e != dos_ok)
            return e;
    }
    return dos_ok;
}

// Only the first byte of an entry marks the end of a directory, so the slot after a new last
// entry is given that mark, whatever its other bytes hold.
dos_error directory::add_at_end(uint32_t index, const dir_entry& entry, entry_place& place) {
    uint8_t raw[entry_size];
    entry_place next;
    dos_error e = read(index + 1, raw, next);
    buffered_ = UINT32_MAX;
    // The end mark moves on before the entry replaces the old one. In the other order, a failure
    // between the writes would bring stale bytes behind the entry to life. No next slot, or one
    // already zero, needs no write.
    if (e == dos_ok && raw[0] != 0) {
        dir_entry end = decode_entry(raw, volume_);
        end.name[0] = 0;
        e = write_entry(sectors_, volume_, next, end);
    }
    if (e != dos_ok && e != dos_no_more_files)
        return e;
    return write_entry(sectors_, volume_, place, entry, other_bytes::cleared);
}

// A new cluster of zeros (every entry ends the directory) linked at the end of the chain.
dos_error directory::grow() {
    uint32_t cluster = 0;
    if (!table_.allocate(cluster))
        return dos_access_denied;
    if (dos_error e = table_.still_on_disk(); e != dos_ok)
        return e;
    // Zeros reach the disk before the chain is linked to the cluster, so the directory never leads
    // to its old contents.
    std::vector<uint8_t> zeros(volume_.cluster_size, 0);
    dos_error e =
        sectors_.write(volume_.first_sector_of(cluster), volume_.sectors_per_cluster, zeros.data());
    if (e != dos_ok) {
        table_.release(cluster);
        return e;
    }
    uint32_t last_sector = sectors_of_directory_.back();
    // Clusters are numbered from 2. With data starting at sector 33 and two sectors per cluster,
    // last sector 38 gives 5 / 2 + 2 = 4.
    uint32_t last_cluster = (last_sector - volume_.data_start) / volume_.sectors_per_cluster + 2;
    table_.set_entry(last_cluster, cluster);
    for (uint32_t s = 0; s < volume_.sectors_per_cluster; ++s)
        sectors_of_directory_.push_back(volume_.first_sector_of(cluster) + s);
    entry_count_ = entries_in_sectors();
    return table_.flush();
}

} // namespace fat
