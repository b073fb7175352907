// A text found on the disk: where its blocks lie, what the header test made of them, and the
// start of its first line; and the writing of it to a file of its own.
#pragma once

#include <cstdint>

#include "disk_view.h"
#include "text_summary.h"

// Where a text's blocks are found: along the chain from its header's cluster, or in the free
// clusters that follow it in order, skipping those in use and wrapping to cluster 2 once, as
// MS-DOS allocates them. Block n lies at n * 1024 bytes into that run of clusters.
struct text_source {
    bool chain;
    uint32_t head;
    uint32_t clusters; // at most, in the run; a chain's may turn out shorter
    uint32_t at_index; // the cluster last reached, so that a walk need not begin again
    uint32_t at_cluster;
};

text_source chain_from(const disk_view& disk, uint32_t head);
text_source free_clusters_from(uint32_t head, uint32_t free_clusters);

// How the scan came to the text.
enum class text_place { past_size, deleted, lost_chain, free_clusters };

struct found_text {
    text_source source;
    text_place place;
    char name[13]; // the entry's, for past_size and deleted
    bool dated;
    uint16_t date;
    uint16_t time;
    uint16_t found;  // of the blocks listed
    uint16_t listed; // by the block table
    text_summary summary;
};

// Whether the source begins with a header block, read into the header buffer; when it does,
// `text` holds what was found and how much of it. Reads the header's first sector alone where
// that rules it out.
bool find_text(disk_view& disk, const text_source& source, found_text& text);

// Writes the text to the open file, its header block read again into the header buffer, each block
// as far as its first NUL and line feeds as CR LF; gives the first failure of the writing, or
// general failure (31) where the header cannot be read again.
dos_error write_text(disk_view& disk, found_text& text, uint16_t file);
