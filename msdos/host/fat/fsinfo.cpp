/*
 * Keeps a FAT32 free count honest across interrupted runs by blanking it before the FAT changes
 * and restoring it at a sync. load() takes the stated count as a base, before_fat_write() blanks
 * both fields once the table's change differs from counted_change_, and before_sync() writes the
 * base plus the change since. Neither hook writes unless load() found the sector valid.
 */
#include "fat/fsinfo.h"

#include "little_endian.h"

namespace fat {

namespace {

constexpr uint32_t unknown = 0xFFFFFFFF;
constexpr uint32_t lead_signature = 0x41615252;
constexpr uint32_t struct_signature = 0x61417272;
constexpr uint32_t trail_signature = 0xAA550000;
constexpr uint32_t free_count_at = 0x1E8;
constexpr uint32_t next_free_at = 0x1EC;
constexpr uint32_t fsinfo_bytes = 0x200;

} // namespace

void fsinfo::load() {
    kept_ = false;
    unknown_on_disk_ = false;
    counted_change_ = 0;
    if (volume_.fsinfo_sector == 0 || volume_.sector_size < fsinfo_bytes)
        return;
    on_disk_.assign(volume_.sector_size, 0);
    if (sectors_.read(volume_.fsinfo_sector, 1, on_disk_.data()) != dos_ok)
        return;
    const uint8_t* s = on_disk_.data();
    if (little_endian_long(s) != lead_signature ||
        little_endian_long(s + 0x1E4) != struct_signature ||
        little_endian_long(s + 0x1FC) != trail_signature)
        return;
    stated_count_ = little_endian_long(s + free_count_at);
    stated_hint_ = little_endian_long(s + next_free_at);
    // A sector already stating FFFFFFFFh fails this test too, so it stays unknown.
    kept_ = stated_count_ <= volume_.cluster_count;
}

dos_error fsinfo::write(uint32_t free_count, uint32_t next_free) {
    std::vector<uint8_t> sector = on_disk_;
    put_little_endian_long(sector.data() + free_count_at, free_count);
    put_little_endian_long(sector.data() + next_free_at, next_free);
    if (dos_error e = sectors_.write_over(volume_.fsinfo_sector, 1, on_disk_.data(), sector.data());
        e != dos_ok)
        return e;
    // Updated only after a successful write, since the next write starts from this copy.
    on_disk_ = sector;
    return dos_ok;
}

dos_error fsinfo::before_fat_write() {
    if (!kept_ || unknown_on_disk_ || table_.free_clusters_change() == counted_change_)
        return dos_ok;
    if (dos_error e = write(unknown, unknown); e != dos_ok)
        return e;
    unknown_on_disk_ = true;
    return dos_ok;
}

dos_error fsinfo::before_sync(bool fat_in_order) {
    if (!kept_ || !unknown_on_disk_ || !fat_in_order)
        return dos_ok;
    int64_t change = table_.free_clusters_change();
    // With 1000 stated, counted_change_ at -5 and the change now -12, the count is 993; signed
    // 64-bit arithmetic lets a negative result show instead of wrapping.
    int64_t count = int64_t{stated_count_} + change - counted_change_;
    if (count < 0 || count > volume_.cluster_count) {
        kept_ = false; // the stated count was wrong: it stays unknown
        return dos_ok;
    }
    // Zero means no cluster was allocated, so the hint read by load() goes back.
    uint32_t hint = table_.last_allocated() != 0 ? table_.last_allocated() : stated_hint_;
    if (dos_error e = write(static_cast<uint32_t>(count), hint); e != dos_ok)
        return e;
    stated_count_ = static_cast<uint32_t>(count);
    counted_change_ = change;
    unknown_on_disk_ = false;
    return dos_ok;
}

} // namespace fat
