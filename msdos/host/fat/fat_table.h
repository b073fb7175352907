// The file allocation table, held in memory from the first copy and written back, its changed
// sectors, to every copy, so the copies stay equal. Every entry read from it is checked before
// it is followed.
#pragma once

#include <cstdint>
#include <vector>

#include "dos_error.h"
#include "fat/sectors.h"
#include "fat/volume_parameters.h"

namespace fat {

class fat_table {
  public:
    fat_table(sector_io& sectors, const volume_parameters& volume)
        : sectors_(sectors), volume_(volume), codec_(*volume.codec) {}

    dos_error load();
    // The media byte that the first entry begins with.
    uint8_t media() const { return bytes_.empty() ? 0 : bytes_[0]; }

    uint32_t entry(uint32_t cluster) const;
    void set_entry(uint32_t cluster, uint32_t value);
    // The mark this code writes at the end of a chain, and whether an entry read ends one:
    // the volume's codec's.
    uint32_t end_of_chain() const { return codec_.end_of_chain; }
    bool ends_chain(uint32_t value) const { return codec_.ends_chain(value); }
    bool is_data_cluster(uint32_t cluster) const { return volume_.is_data_cluster(cluster); }

    // The clusters of the chain that starts at `first`. A cluster out of range, a free, bad or
    // reserved entry inside the chain, or a chain longer than the volume (a loop) is damage:
    // general failure.
    dos_error chain(uint32_t first, std::vector<uint32_t>& clusters) const;
    // The lowest free cluster, marked as the end of a chain; false when the disk is full.
    bool allocate(uint32_t& cluster);
    void release(uint32_t cluster);
    // How many more clusters are free than when the table was loaded (fewer: negative), and
    // the last cluster allocate() gave (0 for none): what a FAT32 volume's FSInfo sector
    // keeps count of.
    int64_t free_clusters_change() const { return free_change_; }
    uint32_t last_allocated() const { return last_allocated_; }

    // Writes every changed sector to every FAT copy, in one write: from the first changed
    // sector of the first copy to the last of the last copy, the sectors between with them.
    // So neither a 12-bit entry that two sectors share nor the copies are ever left half
    // written by an interrupted run. Nothing is written where the disk no longer holds those
    // sectors as they were last read or written here: another program wrote them.
    dos_error flush();
    // Whether the disk still holds the sectors that the next flush writes as this table last
    // read or wrote them, with those that hold the entries of `to_release` among them: asked
    // before clusters just allocated are written, which another program may have taken
    // meanwhile, and before an entry stops naming clusters that are then freed.
    dos_error still_on_disk(const std::vector<uint32_t>& to_release = {});

  private:
    // Marks in `changed` the sectors that hold the entry of `cluster`.
    void mark_entry(std::vector<bool>& changed, uint32_t cluster) const;
    // The sectors of the FAT area, from the first copy's, that a flush of the sectors marked in
    // `changed` writes: [from, to); false for none.
    bool run_to_write(const std::vector<bool>& changed, uint32_t& from, uint32_t& to) const;
    sector_io& sectors_;
    const volume_parameters& volume_;
    const fat_codec& codec_;
    std::vector<uint8_t> bytes_;
    std::vector<uint8_t> on_disk_; // every copy, as last read or written
    std::vector<bool> changed_;    // per sector of one copy
    uint32_t lowest_free_ = 2;     // no free cluster lies below it
    int64_t free_change_ = 0;
    uint32_t last_allocated_ = 0;
};

} // namespace fat
