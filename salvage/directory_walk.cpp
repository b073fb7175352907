/*
 * Reads directories sector by sector through one shared sector buffer, either to mark what every
 * entry reaches in the cluster map or to find one directory by its path. A cursor opened on a
 * place is stepped by next_entry, which advances and loads sectors on demand. The walk keeps a
 * stack of cursors instead of recursing, and since they all share the buffer, a cursor must reload
 * after another has read. The cluster map must be cleared and filled from the FAT before
 * walk_directories, because marking succeeds only on clusters in use.
 */
#include "directory_walk.h"

#include <cstddef>

#include "cluster_map.h"
#include "data_segment.h"
#include "dos_calls.h"
#include "little_endian.h"
#include "name_characters.h"

namespace {

DOS_DATA dos_buffer<1024> directory_sector;

// Deeper folders are not walked: what they hold is taken for lost.
constexpr int walk_depth = 32;

// Rounded up to whole sectors: 112 entries take 3584 bytes, so 7 sectors of 512.
uint32_t root_sectors(const disk_view& disk) {
    return (uint32_t{disk.drive.root_entries} * directory_entry::size + disk.sector_size - 1) /
           disk.sector_size;
}

// A refused read sets `failed`, which is how the walk tells it from a directory's plain end, as
// next_entry gives nullptr for both.
bool load(disk_view& disk, directory_cursor& c) {
    uint32_t sector = c.place.first == 0 ? disk.drive.first_root_sector + c.sector
                                         : first_sector_of(disk, c.cluster) + c.sector;
    if (!read_sectors(disk, sector, 1, span_of(directory_sector, 0, disk.sector_size))) {
        disk.failed = true;
        return false;
    }
    c.loaded = true;
    return true;
}

// To the next sector of the region or chain; false at its end.
bool advance(disk_view& disk, directory_cursor& c) {
    c.entry = 0;
    c.loaded = false;
    ++c.sector;
    if (c.place.first == 0)
        return c.sector < root_sectors(disk);
    if (c.sector < disk.cluster_sectors)
        return true;
    // Tested before the FAT is followed, so a chain that loops back on itself still ends.
    if (c.clusters_left == 0)
        return false;
    c.cluster = next_cluster(disk, c.cluster);
    --c.clusters_left;
    c.sector = 0;
    return c.cluster != 0;
}

bool is_dot_entry(const uint8_t* entry) {
    return entry[0] == '.';
}

bool is_volume_or_long_name(const uint8_t* entry) {
    uint8_t a = entry[directory_entry::attributes];
    return a == directory_entry::long_name || (a & attribute::volume) != 0;
}

// Marks the chain from `first` reached, up to a cluster reached already or free, and no
// longer than the volume's clusters; gives how many clusters it marked.
uint32_t mark_chain(disk_view& disk, uint32_t first) {
    // Clusters are numbered from 2, so a volume has highest_cluster - 1 of them. The count is
    // tested before mark_reached, which outside the window keeps answering true on a loop.
    uint32_t count = 0;
    for (uint32_t c = first;
         is_cluster(disk, c) && count < disk.highest_cluster - 1 && mark_reached(c);
         c = next_cluster(disk, c))
        ++count;
    return count;
}

// The component up to the next backslash, as the name of an entry shows it.
bool is_named(const uint8_t* entry, const char* component, size_t length) {
    char name[13];
    entry_name(entry, name);
    size_t i = 0;
    for (; i < length; ++i)
        if (name[i] == '\0' || upper(name[i]) != upper(component[i]))
            return false;
    // The name must end here too, or the component "DOS" would match an entry "DOSX".
    return name[i] == '\0';
}

// The root: its region, or FAT32's chain.
directory_place root_directory(const disk_view& disk) {
    uint32_t root = disk.drive.root_cluster;
    return directory_place{root, root == 0 ? 0 : disk.highest_cluster - 1};
}

} // namespace

uint32_t entry_cluster(const disk_view& disk, const uint8_t* entry) {
    uint32_t low = little_endian_word(entry + directory_entry::first_cluster);
    // A root cluster of 0 means FAT12 or FAT16, where the high word is no part of the cluster
    // number.
    if (disk.drive.root_cluster == 0)
        return low;
    return low | uint32_t{little_endian_word(entry + directory_entry::first_cluster_high)} << 16;
}

// The cluster in hand is already taken off the count; a place of 0 clusters stays at 0 instead of
// wrapping round.
directory_cursor open_directory(directory_place place) {
    return directory_cursor{place, place.first, place.clusters == 0 ? 0 : place.clusters - 1,
                            0,     0,           false};
}

const uint8_t* next_entry(disk_view& disk, directory_cursor& c) {
    if (c.place.first != 0 && !is_cluster(disk, c.cluster))
        return nullptr;
    for (;;) {
        // The entry index was stepped past the last entry handed out, so with 512-byte sectors it
        // reaches 16 here and the next sector is due.
        if (c.entry * directory_entry::size >= disk.sector_size && !advance(disk, c))
            return nullptr;
        if (!c.loaded && !load(disk, c))
            return nullptr;
        const uint8_t* entry = reinterpret_cast<const uint8_t*>(directory_sector.bytes) +
                               c.entry * directory_entry::size;
        ++c.entry;
        return entry[0] == 0 ? nullptr : entry;
    }
}

void entry_name(const uint8_t* entry, char (&name)[13]) {
    size_t n = 0;
    // A first byte of 05h stands for E5h, which as itself would mark the entry deleted. At most 8
    // + 1 + 3 characters and the NUL fill the 13 bytes.
    for (size_t i = 0; i < 8 && entry[i] != ' '; ++i)
        name[n++] = static_cast<char>(i == 0 && entry[0] == 0x05 ? 0xE5 : entry[i]);
    if (entry[8] != ' ') {
        name[n++] = '.';
        for (size_t i = 8; i < 11 && entry[i] != ' '; ++i)
            name[n++] = static_cast<char>(entry[i]);
    }
    name[n] = '\0';
}

bool walk_directories(disk_view& disk) {
    directory_cursor stack[walk_depth];
    int depth = 0;
    directory_place root = root_directory(disk);
    // The root region has no cluster to mark: 0 clusters, as its place says.
    root.clusters = mark_chain(disk, root.first);
    // Cannot go below zero, as mark_chain never counts more than highest_cluster - 1.
    uint32_t budget = disk.highest_cluster - 1 - root.clusters;
    stack[0] = open_directory(root);
    while (depth >= 0) {
        directory_cursor& c = stack[depth];
        const uint8_t* entry = next_entry(disk, c);
        if (entry == nullptr) {
            --depth;
            if (depth >= 0)
                stack[depth].loaded = false;
            continue;
        }
        if (entry[0] == directory_entry::deleted || is_dot_entry(entry) ||
            is_volume_or_long_name(entry))
            continue;
        uint32_t first = entry_cluster(disk, entry);
        // Marking reads the FAT through its own window, so `entry` still points at good bytes
        // afterwards.
        uint32_t marked = mark_chain(disk, first);
        if ((entry[directory_entry::attributes] & attribute::directory) != 0 && marked > 0 &&
            depth + 1 < walk_depth) {
            if (marked > budget)
                return false;
            budget -= marked;
            // The subdirectory will overwrite the sector buffer; this level reads its sector again
            // and goes on at its next entry.
            c.loaded = false;
            stack[++depth] = open_directory(directory_place{first, marked});
        }
    }
    return !disk.failed;
}

// An empty path gives the root, and a backslash at the end is accepted. On false, `place` holds
// the last directory that was found.
bool find_directory(disk_view& disk, const char* path, directory_place& place) {
    place = root_directory(disk);
    while (*path != '\0') {
        size_t length = 0;
        while (path[length] != '\0' && path[length] != '\\')
            ++length;
        directory_cursor c = open_directory(place);
        bool found = false;
        while (const uint8_t* entry = next_entry(disk, c)) {
            if (entry[0] == directory_entry::deleted || is_volume_or_long_name(entry) ||
                (entry[directory_entry::attributes] & attribute::directory) == 0 ||
                !is_named(entry, path, length))
                continue;
            uint32_t first = entry_cluster(disk, entry);
            if (!is_cluster(disk, first))
                return false;
            place = directory_place{first, disk.highest_cluster - 1};
            found = true;
            break;
        }
        if (!found)
            return false;
        path += length;
        if (*path == '\\')
            ++path;
    }
    return true;
}
