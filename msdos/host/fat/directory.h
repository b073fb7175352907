// Directories: the root's fixed area and subdirectories' cluster chains, as 32-byte 8.3
// entries. Deleted entries (E5h) are skipped and 00h ends a directory; volume labels and long
// name entries (attribute 0Fh) are never taken for files, and long names are never made.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dos_error.h"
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
    uint16_t first_cluster = 0;
    uint32_t size = 0;
};

// Where an entry lies: its sector and its byte in that sector.
struct entry_place {
    uint32_t sector = 0;
    uint32_t offset = 0;
    uint64_t key() const { return uint64_t{sector} << 32 | offset; }
};

dir_entry decode_entry(const uint8_t* raw);
// What a write of an entry does with its bytes that this code does not own (case flags, the
// creation and access stamps): an entry rewritten keeps them; a new one has them zero, taking
// nothing from a deleted entry in its place.
enum class other_bytes { kept, cleared };

// Writes the entry at `place`.
dos_error write_entry(sector_io& sectors, const entry_place& place, const dir_entry& entry,
                      other_bytes other = other_bytes::kept);

// The entry form of one name component, upper-cased: "README.TXT" as "README  TXT", and "."
// and "..". With `wildcards`, `?` stays and `*` fills the rest of its part with `?`. False for
// a name that 8.3 cannot hold.
bool entry_name_of(const std::string& component, bool wildcards, uint8_t (&name)[11]);
// "README.TXT" from "README  TXT".
std::string text_of_entry_name(const uint8_t (&name)[11]);
// Whether `name` fits `pattern` (`?` matches any byte, the padding too), without regard to case.
bool name_matches(const uint8_t (&pattern)[11], const uint8_t (&name)[11]);

class directory {
  public:
    directory(sector_io& sectors, fat_table& table, const volume_parameters& volume)
        : sectors_(sectors), table_(table), volume_(volume) {}

    // The root when `first_cluster` is 0, else the subdirectory whose chain starts there.
    dos_error open(uint16_t first_cluster);
    uint16_t first_cluster() const { return first_cluster_; }
    uint32_t entry_count() const;

    // The raw entry `index`; no more files past the end of the directory.
    dos_error read(uint32_t index, uint8_t (&raw)[entry_size], entry_place& place);
    // The file or directory named `name` (entry form), without regard to case: file not found
    // when there is none.
    dos_error lookup(const uint8_t (&name)[11], dir_entry& entry, entry_place& place);
    // Writes `entry` into the first free slot, growing a subdirectory by a cluster when it has
    // none; a full root (or disk) gives access denied, as MS-DOS reports it.
    dos_error add(const dir_entry& entry, entry_place& place);

  private:
    dos_error add_at_end(uint32_t index, const dir_entry& entry, entry_place& place);
    dos_error grow();
    sector_io& sectors_;
    fat_table& table_;
    const volume_parameters& volume_;
    uint16_t first_cluster_ = 0;
    std::vector<uint32_t> sectors_of_directory_;
    std::vector<uint8_t> buffer_;
    uint32_t buffered_ = UINT32_MAX;
};

} // namespace fat
