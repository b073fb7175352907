// A FAT32 volume's FSInfo sector: the count of free clusters and where the last one was taken,
// which other systems trust rather than count. The sector never states a wrong count, whatever
// write an interrupted run stops at: before a FAT write that changes the count it states
// none (FFFFFFFFh), and the count comes back only once every FAT write before it is on the
// disk. A sector without its signatures, or with a count out of range, is never written.
#pragma once

#include <cstdint>
#include <vector>

#include "dos_error.h"
#include "fat/fat_table.h"
#include "fat/sectors.h"
#include "fat/volume_parameters.h"

namespace fat {

class fsinfo : public fat_write_watcher {
  public:
    fsinfo(sector_io& sectors, const volume_parameters& volume, const fat_table& table)
        : sectors_(sectors), volume_(volume), table_(table) {}

    // Reads the sector again, as the table is loaded again: the count it states is where
    // the table's change is counted from.
    void load();
    // Whether the sector is kept (its signatures and count were right when read).
    bool kept() const { return kept_; }
    // Whether it states no count now, which a sync after every FAT write would put right.
    bool pending() const { return kept_ && unknown_on_disk_; }

    dos_error before_fat_write() override;
    dos_error before_sync(bool fat_in_order) override;

  private:
    dos_error write(uint32_t free_count, uint32_t next_free);
    sector_io& sectors_;
    const volume_parameters& volume_;
    const fat_table& table_;
    bool kept_ = false;
    std::vector<uint8_t> on_disk_; // as last read or written
    uint32_t stated_count_ = 0;    // the count the sector states, or stated last
    uint32_t stated_hint_ = 0;
    int64_t counted_change_ = 0;   // the table's change that stated_count_ takes in
    bool unknown_on_disk_ = false; // the sector states no count now
};

} // namespace fat
