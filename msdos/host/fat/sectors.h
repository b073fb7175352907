// Logical sectors of the volume, read and written through its geometry. Only the file
// system's own sectors (FATs, root directory, data area, and a FAT32 volume's FSInfo sector)
// may be written: the boot sector and the other reserved sectors never are.
#pragma once

#include <cstdint>
#include <vector>

#include "disks/sector_device.h"
#include "dos_error.h"
#include "host/read_cache.h"

namespace fat {

// What must reach the disk in step with the FAT's writes (a FAT32 volume's FSInfo sector).
class fat_write_watcher {
  public:
    virtual ~fat_write_watcher() = default;
    // Before each write to the FAT's sectors.
    virtual dos_error before_fat_write() = 0;
    // Before each sync; `fat_in_order`: every FAT write so far is on the disk before any write
    // that follows (a keep_order or a sync came after the last of them).
    virtual dos_error before_sync(bool fat_in_order) = 0;
};

class sector_io {
  public:
    // Sectors below `first_writable` are read-only; `total` sectors belong to the volume.
    sector_io(disks::sector_device& geometry, uint32_t first_writable, uint32_t total)
        : geometry_(geometry), first_writable_(first_writable), total_(total) {}

    // The FAT's sectors, [first_writable, `fat_end`), are written only once `watcher` has been
    // told; `also_writable`, a reserved sector, may be written too (0 for none).
    void watch_fat(uint32_t fat_end, uint32_t also_writable, fat_write_watcher* watcher) {
        fat_end_ = fat_end;
        also_writable_ = also_writable;
        watcher_ = watcher;
    }

    uint32_t sector_size() const { return geometry_.sector_size(); }
    bool read_only() const { return !geometry_.writable(); }
    // `count` sectors from `first`, into or out of `count` * sector_size() bytes. A sector
    // outside the volume or a failing host gives general failure; any write to a read-only
    // disk gives access denied.
    dos_error read(uint32_t first, uint32_t count, uint8_t* bytes);
    dos_error write(uint32_t first, uint32_t count, const uint8_t* bytes);
    // Whether the disk still holds `expected` in those sectors, as this volume last read or
    // wrote them, asked of the disk itself. A difference is another program's write, however
    // its clock showed it: general failure, and met_another_writer() until forget_cached().
    dos_error still_holds(uint32_t first, uint32_t count, const uint8_t* expected);
    // Writes `bytes` over sectors that still hold `expected`, and only then: another program's
    // FAT or entries are never written over.
    dos_error write_over(uint32_t first, uint32_t count, const uint8_t* expected,
                         const uint8_t* bytes);
    bool met_another_writer() const { return met_another_writer_; }
    // Every write so far made to last (general failure when the host fails).
    dos_error sync();
    // Every write so far on the disk before any that follows (general failure when the host
    // fails).
    dos_error keep_order();
    // Another program changed the disk: the window may hold what it no longer holds.
    void forget_cached() {
        window_.drop();
        met_another_writer_ = false;
    }

  private:
    bool inside(uint32_t first, uint32_t count) const {
        return first <= total_ && count <= total_ - first &&
               first + count <= geometry_.sector_count();
    }
    disks::sector_device& geometry_;
    uint32_t first_writable_;
    uint32_t total_;
    uint32_t fat_end_ = 0;
    uint32_t also_writable_ = 0;
    fat_write_watcher* watcher_ = nullptr;
    bool fat_unordered_ = false; // a FAT write since the last keep_order or sync
    // Reads that run on in sequence are served from the sectors ahead, read at once; every
    // write goes through to the disk and into the window, so that it holds what the disk does.
    read_cache window_;
    std::vector<uint8_t> on_disk_; // what still_holds reads
    bool met_another_writer_ = false;
};

} // namespace fat
