// What a scan knows of each cluster, in two bitmaps of 8 KiB: free, reached from a directory
// entry, or lost (in use and reached by none), a lost cluster being the head of its chain or
// one that another lost cluster points to. The bitmaps hold a window of 65,536 clusters: the
// whole of a FAT12 or FAT16 volume, a FAT32 volume's in as many passes as it has windows.
#pragma once

#include <cstdint>

#include "disk_view.h"

constexpr uint32_t clusters_per_window = 65536;

// Every cluster free and nothing reached, in the window of the disk's clusters from `first` on.
void clear_cluster_map(disk_view& disk, uint32_t first);

// The window's first and last cluster (the volume's last, at most).
uint32_t mapped_first();
uint32_t mapped_last();

// From the FAT: every cluster of the window whose entry is not 0 is in use. Gives the free
// clusters' count, of the whole volume; a refused read sets the disk's `failed`.
uint32_t map_clusters_in_use(disk_view& disk);

// A cluster outside the window is free by its FAT entry, and neither reached nor lost.
bool is_free(uint32_t cluster);
bool is_reached(uint32_t cluster);
bool is_lost_head(uint32_t cluster);

// Marks a cluster in use as reached; false when it was reached already or is free, which ends a
// walk along its chain. Outside the window, true for any cluster in use: a walk is bounded by
// its length there.
bool mark_reached(uint32_t cluster);

// Once every directory has been walked: each lost cluster of the window that another lost
// cluster points to is no head. A cluster outside the window that points into it is in use
// and not reached, as one reached has its successor reached.
void mark_lost_chain_members(disk_view& disk);
