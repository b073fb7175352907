// How a FAT of each width holds its entries: where an entry's bytes lie in the table, how they
// read and are written, and the marks that end a chain or tell a bad cluster. A volume's codec
// is chosen once, from its number of clusters (volume_parameters), and nothing else in the file
// system knows how wide an entry is.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fat {

struct fat_codec {
    unsigned bits;           // what the table holds per cluster
    uint32_t mask;           // the bits of an entry that hold its value
    uint32_t end_of_chain;   // the mark this code writes at the end of a chain
    uint32_t first_end_mark; // it and every value above it end a chain when read
    uint32_t bad_cluster;    // a cluster that no file may use
    uint32_t bytes_of_entry; // the bytes that hold one entry, from its first (two 12-bit
                             // entries share one of them)
    size_t (*first_byte)(uint32_t cluster);
    uint32_t (*read)(const uint8_t* table, uint32_t cluster);
    // Writes the bits of `value` within `mask`; the other bits of the bytes touched (the
    // neighbour of a 12-bit entry, the top four bits of a 32-bit one) are kept.
    void (*write)(uint8_t* table, uint32_t cluster, uint32_t value);

    bool ends_chain(uint32_t value) const { return value >= first_end_mark; }
    size_t last_byte(uint32_t cluster) const { return first_byte(cluster) + bytes_of_entry - 1; }
};

extern const fat_codec fat12_codec;
extern const fat_codec fat16_codec;
extern const fat_codec fat32_codec;

} // namespace fat
