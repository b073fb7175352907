// The directories of a disk read in raw sectors: the root region (on FAT32 a chain from the
// root's cluster), then the chains of clusters of the subdirectories, every number in them
// taken as an attacker's.
#pragma once

#include <cstdint>

#include "disk_view.h"

// A directory entry's fields, at their offsets in its 32 bytes.
namespace directory_entry {
constexpr unsigned size = 32;
constexpr unsigned attributes = 11;
constexpr unsigned first_cluster_high = 20; // FAT32's
constexpr unsigned time = 22;
constexpr unsigned date = 24;
constexpr unsigned first_cluster = 26;
constexpr unsigned file_size = 28;
constexpr uint8_t deleted = 0xE5;
constexpr uint8_t long_name = 0x0F;
} // namespace directory_entry

// A directory: the root region (first 0), or at most `clusters` clusters of a chain.
struct directory_place {
    uint32_t first;
    uint32_t clusters;
};

// The first cluster that an entry names: on FAT32 with the high word at 14h.
uint32_t entry_cluster(const disk_view& disk, const uint8_t* entry);

// Where a reading of a directory stands; a cursor whose sector was read over by another
// reading reads it again.
struct directory_cursor {
    directory_place place;
    uint32_t cluster;       // the chain's cluster in hand; 0 in the root region
    uint32_t clusters_left; // behind the one in hand
    uint32_t sector;        // in the cluster, or in the root region
    uint16_t entry;         // in the sector
    bool loaded;            // the sector buffer holds this cursor's sector
};

directory_cursor open_directory(directory_place place);

// The next entry's 32 bytes; none at the directory's end (an entry that begins with 0, the end
// of its region or chain) or after a refused read, which sets the disk's `failed`.
const uint8_t* next_entry(disk_view& disk, directory_cursor& cursor);

// The entry's name as "NAME.EXT", as a directory listing shows it, in `name`.
void entry_name(const uint8_t* entry, char (&name)[13]);

// Every directory from the root, each entry's chain marked reached; a subdirectory whose
// cluster was reached already (a loop, or one met twice) is not walked again. Outside the
// cluster map's window that cannot be told: a subdirectory there is walked again, as deep as
// the walk goes, and a walk that reads more clusters of directories than the volume has must
// be going round, and fails. False then and after a refused read.
bool walk_directories(disk_view& disk);

// The directory that `path`, components from the root separated by backslashes, each an 8.3
// name in upper case, names; false when there is none.
bool find_directory(disk_view& disk, const char* path, directory_place& place);
