#include "cluster_map.h"

#include <cstddef>

#include "buffers.h"

namespace {

// Bit `in_use` is set by the FAT and bit `reached` by the directories; a lost cluster that
// another lost cluster points to has them the other way round, so that two bitmaps hold the
// four states: free (0 0), reached (1 1), lost head (1 0), lost in a chain (0 1).
constexpr size_t map_bytes = clusters_per_window / 8;
// Where each bitmap begins in the work area.
constexpr size_t in_use = 0;
constexpr size_t reached = map_bytes;
static_assert(2 * map_bytes <= work_area.size, "the bitmaps fit the work area");

disk_view* mapped;
uint32_t first_mapped;
uint32_t last_mapped;

// Of the volume's clusters, which are all that is asked.
bool in_window(uint32_t cluster) {
    return cluster - first_mapped < clusters_per_window;
}

uint8_t& byte_of(size_t map, uint32_t cluster) {
    return reinterpret_cast<uint8_t&>(work_area.bytes[map + (cluster >> 3 & (map_bytes - 1))]);
}

bool bit(size_t map, uint32_t cluster) {
    return (byte_of(map, cluster) >> (cluster & 7) & 1) != 0;
}

void set(size_t map, uint32_t cluster, bool value) {
    uint8_t& byte = byte_of(map, cluster);
    uint8_t mask = static_cast<uint8_t>(1u << (cluster & 7));
    byte = static_cast<uint8_t>(value ? byte | mask : byte & ~mask);
}

bool is_lost(uint32_t cluster) {
    return bit(in_use, cluster) != bit(reached, cluster);
}

} // namespace

void clear_cluster_map(disk_view& disk, uint32_t first) {
    mapped = &disk;
    first_mapped = first;
    last_mapped = disk.highest_cluster - first < clusters_per_window
                      ? disk.highest_cluster
                      : first + (clusters_per_window - 1);
    for (size_t i = 0; i < 2 * map_bytes; ++i)
        work_area.bytes[in_use + i] = 0;
}

uint32_t mapped_first() {
    return first_mapped;
}

uint32_t mapped_last() {
    return last_mapped;
}

uint32_t map_clusters_in_use(disk_view& disk) {
    uint32_t free = 0;
    for (uint32_t c = 2; c <= disk.highest_cluster; ++c) {
        bool used = fat_entry(disk, c) != 0;
        if (in_window(c))
            set(in_use, c, used);
        free += used ? 0 : 1;
    }
    return free;
}

bool is_free(uint32_t cluster) {
    if (!in_window(cluster))
        return fat_entry(*mapped, cluster) == 0;
    return !bit(in_use, cluster) && !bit(reached, cluster);
}

bool is_reached(uint32_t cluster) {
    return in_window(cluster) && bit(in_use, cluster) && bit(reached, cluster);
}

bool is_lost_head(uint32_t cluster) {
    return in_window(cluster) && bit(in_use, cluster) && !bit(reached, cluster);
}

bool mark_reached(uint32_t cluster) {
    if (!in_window(cluster))
        return !is_free(cluster);
    if (!is_lost_head(cluster))
        return false;
    set(reached, cluster, true);
    return true;
}

void mark_lost_chain_members(disk_view& disk) {
    for (uint32_t c = 2; c <= disk.highest_cluster; ++c) {
        if (in_window(c) && !is_lost(c))
            continue;
        uint32_t next = next_cluster(disk, c);
        if (next != 0 && next != c && is_lost_head(next)) {
            set(in_use, next, false);
            set(reached, next, true);
        }
    }
}
