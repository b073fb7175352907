// What a scan knows of each cluster, in two bitmaps of 8 KiB: free, reached from a directory
// entry, or lost (in use and reached by none), a lost cluster being the head of its chain or
// one that another lost cluster points to.
#pragma once

#include <cstdint>

#include "disk_view.h"

// Every cluster free and nothing reached.
void clear_cluster_map();

// From the FAT: every cluster whose entry is not 0 is in use. Gives the free clusters' count;
// a refused read sets the disk's `failed`.
uint32_t map_clusters_in_use(disk_view& disk);

bool is_free(uint32_t cluster);
bool is_reached(uint32_t cluster);
bool is_lost_head(uint32_t cluster);

// Marks a cluster in use as reached; false when it was reached already or is free, which ends a
// walk along its chain.
bool mark_reached(uint32_t cluster);

// Once every directory has been walked: each lost cluster that another lost cluster points to
// is no head.
void mark_lost_chain_members(disk_view& disk);
