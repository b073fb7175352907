// The file allocation table, read a sector at a time as its entries are first needed, and
// written back, its changed sectors, to every copy kept, so the copies stay equal. Every entry
// read from it is checked before it is followed.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "dos_error.h"
#include "fat/sectors.h"
#include "fat/volume_parameters.h"

namespace fat {

class fat_table {
  public:
    fat_table(sector_io& sectors, const volume_parameters& volume);

    // Gives up every sector read before, and reads the first, which holds the media byte.
    dos_error load();
    // The media byte that the first entry begins with.
    uint8_t media() const;

    // A sector of the table that cannot be read is general failure.
    dos_error entry(uint32_t cluster, uint32_t& value);
    dos_error set_entry(uint32_t cluster, uint32_t value);
    // The mark this code writes at the end of a chain, and whether an entry read ends one:
    // the volume's codec's.
    uint32_t end_of_chain() const { return codec_.end_of_chain; }
    bool ends_chain(uint32_t value) const { return codec_.ends_chain(value); }
    bool is_data_cluster(uint32_t cluster) const { return volume_.is_data_cluster(cluster); }

    // The clusters of the chain that starts at `first`. A cluster out of range, a free, bad or
    // reserved entry inside the chain, or a chain longer than the volume (a loop) is damage:
    // general failure.
    dos_error chain(uint32_t first, std::vector<uint32_t>& clusters);
    // A free cluster, marked as the end of a chain; 0 when the disk is full. FAT12 and FAT16
    // give the lowest free cluster; FAT32 the first free one from where start_search_at()
    // said, and on from the last one given, round to cluster 2.
    dos_error allocate(uint32_t& cluster);
    dos_error release(uint32_t cluster);
    // Where a FAT32 volume's search for a free cluster starts (its FSInfo sector's hint); a
    // number that is no data cluster starts it at cluster 2.
    void start_search_at(uint32_t cluster);
    // How many more clusters are free than when the table was loaded (fewer: negative), and
    // the last cluster allocate() gave (0 for none): what a FAT32 volume's FSInfo sector
    // keeps count of.
    int64_t free_clusters_change() const { return free_change_; }
    uint32_t last_allocated() const { return last_allocated_; }

    // Writes every changed sector to every FAT copy kept, in one write: from the first changed
    // sector of the first copy to the last of the last copy, the sectors between with them.
    // So neither a 12-bit entry that two sectors share nor the copies are ever left half
    // written by an interrupted run. Nothing is written where the disk no longer holds those
    // sectors as they were last read or written here: another program wrote them. A sector
    // between that was never read here is read in the same check and written back as the
    // disk holds it.
    dos_error flush();
    // Whether the disk still holds the sectors that the next flush writes as this table last
    // read or wrote them, with those that hold the entries of `to_release` among them: asked
    // before clusters just allocated are written, which another program may have taken
    // meanwhile, and before an entry stops naming clusters that are then freed.
    dos_error still_on_disk(const std::vector<uint32_t>& to_release = {});

  private:
    // A sector of the table that was read: as it stands here, and in each copy kept as last
    // read or written there.
    struct held_sector {
        std::vector<uint8_t> bytes;
        std::vector<uint8_t> on_disk; // one sector per copy kept
    };
    // The sector of each copy kept, read when first needed (null when it cannot be read).
    held_sector* sector(uint32_t index);
    // The sectors that hold the entry of `cluster`: [first, last].
    void sectors_of(uint32_t cluster, uint32_t& first, uint32_t& last) const;
    enum class copy { out, in };
    // Copies the bytes of the entry of `cluster` out of the table into `room`, where they lie
    // as cluster 0 or 1 (by its parity) of a table of their own, or back in; false when its
    // sectors cannot be read.
    bool copy_entry(uint32_t cluster, uint8_t* room, copy way);
    // The sectors of the FAT area, from the first copy's, that a flush writes when `first` to
    // `last` of one copy are the changed sectors: [from, to).
    void run_to_write(uint32_t first, uint32_t last, uint32_t& from, uint32_t& to) const;
    // `visit(at, held, last_seen)` for each sector of the FAT area in [from, to) that was read:
    // `at` from `from`, `last_seen` the bytes of that copy as last read or written.
    template <typename Visit> void for_each_held(uint32_t from, uint32_t to, Visit visit);
    // Whether `on_disk`, the disk's sectors [from, to) of the FAT area, are as last read or
    // written here where they were read.
    bool as_held(uint32_t from, uint32_t to, const uint8_t* on_disk);
    // The lowest free cluster in [from, to), 0 for none.
    dos_error find_free(uint32_t from, uint32_t to, uint32_t& cluster);
    sector_io& sectors_;
    const volume_parameters& volume_;
    const fat_codec& codec_;
    uint32_t first_copy_; // the copies kept: first_copy_ to first_copy_ + copies_ - 1
    uint32_t copies_;
    std::map<uint32_t, held_sector> held_; // by sector of one copy
    uint32_t last_index_ = UINT32_MAX;     // the sector found last, in held_
    held_sector* last_ = nullptr;
    std::set<uint32_t> changed_; // sectors of one copy
    uint32_t lowest_free_ = 2;   // no free cluster lies below it (FAT12 and FAT16)
    uint32_t search_from_ = 2;   // where the next search for a free cluster starts (FAT32)
    int64_t free_change_ = 0;
    uint32_t last_allocated_ = 0;
};

} // namespace fat
