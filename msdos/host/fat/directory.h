// Directories: the root's fixed area (FAT32's root: a chain from the volume's root cluster) and
// subdirectories' cluster chains, as 32-byte 8.3
// entries. Deleted entries (E5h) are skipped and 00h ends a directory; volume labels and long
// name slots (attribute 0Fh) are never taken for files. Long names are never made, but those
// that other systems wrote are kept right: the slots right before an entry (VFAT's) name it
// while their checksum is its 8.3 name's, so they go when it goes, a new entry never lands
// behind live ones, and an entry rewritten keeps its 8.3 name and with it its long name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dos_error.h"
#include "fat/directory_id.h"
#include "fat/fat_table.h"
#include "fat/sectors.h"
#include "fat/volume_parameters.h"

namespace fat {

constexpr uint32_t entry_size = 32;
constexpr uint8_t deleted_mark = 0xE5;

struct dir_entry {
    uint8_t name[11] = {}; // 8 + 3, space padded; a first byte E5h is stored as 05h
    uint8_t attributes = 0;
    uint16_t time = 0;
    uint16_t date = 0;
    uint32_t first_cluster = 0;
    uint32_t size = 0;
};

// Where an entry lies: its sector and its byte in that sector, and its index in its directory.
struct entry_place {
    uint32_t sector = 0;
    uint32_t offset = 0;
    uint32_t index = 0;
    uint64_t key() const { return uint64_t{sector} << 32 | offset; }
};

// The entry's first cluster is as wide as the volume's FAT takes it.
dir_entry decode_entry(const uint8_t* raw, const volume_parameters& volume);
// What a write of an entry does with its bytes that this code does not own (case flags, the
// creation and access stamps): an entry rewritten keeps them; a new one has them zero, taking
// nothing from a deleted entry in its place.
enum class other_bytes { kept, cleared };

// Writes the entry at `place`.
dos_error write_entry(sector_io& sectors, const volume_parameters& volume, const entry_place& place,
                      const dir_entry& entry, other_bytes other = other_bytes::kept);

// The entry form of one name component, upper-cased: "README.TXT" as "README  TXT", and "."
// and "..". With `wildcards`, `?` stays and `*` fills the rest of its part with `?`. False for
// a name that 8.3 cannot hold.
bool entry_name_of(const std::string& component, bool wildcards, uint8_t (&name)[11]);
// "README.TXT" from "README  TXT".
std::string text_of_entry_name(const uint8_t (&name)[11]);
// The checksum of an 8.3 name that its long-name slots carry.
uint8_t long_name_checksum(const uint8_t (&name)[11]);

// Whether `name` fits `pattern` (`?` matches any byte, the padding too), without regard to case.
bool name_matches(const uint8_t (&pattern)[11], const uint8_t (&name)[11]);

class directory {
  public:
    directory(sector_io& sectors, fat_table& table, const volume_parameters& volume)
        : sectors_(sectors), table_(table), volume_(volume) {}

    dos_error open(directory_id which);
    directory_id which() const { return which_; }
    uint32_t entry_count() const { return entry_count_; }

    // The raw entry `index`; no more files past the end of the directory.
    dos_error read(uint32_t index, uint8_t (&raw)[entry_size], entry_place& place);
    // The file or directory named `name` (entry form), without regard to case: file not found
    // when there is none.
    dos_error lookup(const uint8_t (&name)[11], dir_entry& entry, entry_place& place);
    // Writes `entry` into the first free slot, growing a directory held in a chain by a cluster
    // when it has none; a full root area (or disk) gives access denied, as MS-DOS reports it.
    // Live long-name slots right before that slot, which no entry follows, are deleted first.
    dos_error add(const dir_entry& entry, entry_place& place);
    // Marks the entry at `place` deleted, and with it the long-name slots that name it.
    dos_error remove(const entry_place& place);

  private:
    // The root's area of fixed size.
    void open_area(uint32_t first_sector, uint32_t sectors, uint32_t entries);
    // A directory held in the chain that starts at `first_cluster`.
    dos_error open_chain(uint32_t first_cluster);
    uint32_t entries_in_sectors() const {
        return static_cast<uint32_t>(sectors_of_directory_.size() *
                                     (volume_.sector_size / entry_size));
    }
    dos_error add_at_end(uint32_t index, const dir_entry& entry, entry_place& place);
    // The live long-name slots right before `index`, nearest last: with `name`, only the run
    // that names it, else every one.
    dos_error slots_before(uint32_t index, const uint8_t (*name)[11], std::vector<uint32_t>& slots);
    // Marks the entries at `indexes` (ascending) deleted, with one write per sector, in order.
    dos_error mark_deleted(const std::vector<uint32_t>& indexes);
    dos_error grow();
    sector_io& sectors_;
    fat_table& table_;
    const volume_parameters& volume_;
    directory_id which_;
    bool in_chain_ = false; // else a fixed area, which cannot grow
    uint32_t entry_count_ = 0;
    std::vector<uint32_t> sectors_of_directory_;
    std::vector<uint8_t> buffer_;
    uint32_t buffered_ = UINT32_MAX;
};

} // namespace fat
