/*
 * Serves FAT entries out of sectors held in memory, changes them there, and writes the changes out
 * in one run at flush(). Reads and writes of entries both pass through copy_entry() to sector(),
 * which fetches a sector on first use; set_entry() notes the sectors it touched in changed_. Each
 * held sector has two images: the working bytes, and the bytes last seen in every copy on the
 * disk. flush() and still_on_disk() compare the second with the disk to notice another program's
 * writes, so it may change only after a successful read or write.
 */
#include "fat/fat_table.h"

#include <algorithm>
#include <cstring>

namespace fat {

namespace {

// An entry reads and is written alike wherever it lies but for its cluster's parity (two 12-bit
// entries share three bytes): copied out of its sectors, it is cluster 0 or 1 of a table that
// holds it alone.
constexpr size_t entry_room = 8;

} // namespace

// An unmirrored volume keeps one copy, its number held to those that exist: active_fat 5 with two
// FATs uses copy 1.
fat_table::fat_table(sector_io& sectors, const volume_parameters& volume)
    : sectors_(sectors), volume_(volume), codec_(*volume.codec),
      first_copy_(volume.mirrored ? 0 : std::min(volume.active_fat, volume.fat_count - 1)),
      copies_(volume.mirrored ? volume.fat_count : 1) {}

dos_error fat_table::load() {
    held_.clear();
    // The remembered pointer leads into held_, just emptied, so it must go too.
    last_index_ = UINT32_MAX;
    last_ = nullptr;
    changed_.clear();
    lowest_free_ = 2;
    // A FAT32 search keeps its place across a reload. Only 0, left by a full round that found
    // nothing, is reset, since the disk may have free clusters now.
    if (search_from_ == 0)
        search_from_ = 2;
    free_change_ = 0;
    last_allocated_ = 0;
    return sector(0) == nullptr ? dos_general_failure : dos_ok;
}

uint8_t fat_table::media() const {
    auto first = held_.find(0);
    return first == held_.end() ? 0 : first->second.bytes[0];
}

// The pointer stays good while other sectors are added, because std::map does not move its
// elements; copy_entry() relies on this when it holds two at once.
fat_table::held_sector* fat_table::sector(uint32_t index) {
    if (index == last_index_)
        return last_;
    auto found = held_.find(index);
    if (found == held_.end()) {
        if (index >= volume_.fat_sectors)
            return nullptr;
        uint32_t size = volume_.sector_size;
        uint32_t first = volume_.fat_start + first_copy_ * volume_.fat_sectors + index;
        held_sector held;
        held.on_disk.assign(size_t{size} * copies_, 0);
        // Only the first kept copy must be readable. On failure nothing enters held_, so a later
        // call tries the disk again.
        if (sectors_.read(first, 1, held.on_disk.data()) != dos_ok)
            return nullptr;
        held.bytes.assign(held.on_disk.begin(), held.on_disk.begin() + size);
        // A sector in which another copy differs (an interrupted run left it so) is written
        // again with the next change, from the first copy, as fsck.fat settles it.
        bool differs = false;
        for (uint32_t c = 1; c < copies_; ++c) {
            uint8_t* copy = held.on_disk.data() + size_t{size} * c;
            if (sectors_.read(first + c * volume_.fat_sectors, 1, copy) != dos_ok) {
                std::fill_n(copy, size, 0);
                differs = true;
            }
            differs = differs || !std::equal(copy, copy + size, held.bytes.begin());
        }
        // Reading alone can therefore leave work for the next flush().
        if (differs)
            changed_.insert(index);
        found = held_.emplace(index, std::move(held)).first;
    }
    last_index_ = index;
    last_ = &found->second;
    return last_;
}

// The two differ when a 12-bit entry crosses a boundary: with 512-byte sectors, cluster 341 begins
// at byte 341 * 3 / 2 = 511 and ends at byte 512, so it lies in sectors 0 and 1.
void fat_table::sectors_of(uint32_t cluster, uint32_t& first, uint32_t& last) const {
    first = static_cast<uint32_t>(codec_.first_byte(cluster) / volume_.sector_size);
    last = static_cast<uint32_t>(codec_.last_byte(cluster) / volume_.sector_size);
}

// On failure the value is 0, which also reads as a free cluster, so the error must be looked at
// first.
dos_error fat_table::entry(uint32_t cluster, uint32_t& value) {
    value = 0;
    uint8_t room[entry_room] = {};
    if (!copy_entry(cluster, room, copy::out))
        return dos_general_failure;
    value = codec_.read(room, cluster % 2);
    return dos_ok;
}

dos_error fat_table::set_entry(uint32_t cluster, uint32_t value) {
    uint8_t room[entry_room] = {};
    if (!copy_entry(cluster, room, copy::out))
        return dos_general_failure;
    bool was_free = codec_.read(room, cluster % 2) == 0;
    codec_.write(room, cluster % 2, value);
    bool is_free = codec_.read(room, cluster % 2) == 0;
    // This cannot fail: the copy out has just brought in both sectors.
    copy_entry(cluster, room, copy::in);
    // Taking a free cluster adds -1, freeing a used one +1, and relinking a used one 0.
    free_change_ += int64_t{is_free} - int64_t{was_free};
    uint32_t first = 0, last = 0;
    sectors_of(cluster, first, last);
    changed_.insert(first);
    changed_.insert(last);
    // Compared under the mask, so a FAT32 entry whose reserved bits are set still counts as freed.
    // Lowering lowest_free_ here keeps the rule that no free cluster lies below it.
    if ((value & codec_.mask) == 0) {
        lowest_free_ = std::min(lowest_free_, cluster);
        if (search_from_ == 0)
            search_from_ = cluster;
    }
    return dos_ok;
}

bool fat_table::copy_entry(uint32_t cluster, uint8_t* room, copy way) {
    uint32_t first = 0, last = 0;
    sectors_of(cluster, first, last);
    held_sector* low = sector(first);
    held_sector* high = low == nullptr ? nullptr : sector(last);
    if (high == nullptr)
        return false;
    uint32_t size = volume_.sector_size;
    size_t at = codec_.first_byte(cluster) % size;
    // An odd FAT32 cluster lands at bytes 4 to 7, which is why the room needs 8 bytes.
    uint8_t* bytes = room + codec_.first_byte(cluster % 2);
    for (size_t i = 0; i < codec_.bytes_of_entry; ++i) {
        // For FAT12 cluster 341, the first byte comes from offset 511 of the low sector and the
        // second from offset 0 of the high one.
        uint8_t& in_table = at + i < size ? low->bytes[at + i] : high->bytes[at + i - size];
        if (way == copy::out)
            bytes[i] = in_table;
        else
            in_table = bytes[i];
    }
    return true;
}

dos_error fat_table::chain(uint32_t first, std::vector<uint32_t>& clusters) {
    clusters.clear();
    uint32_t cluster = first;
    for (;;) {
        // A damaged link is caught here on the pass after it was read. The count stops loops: with
        // three data clusters, 2 to 3 to 2 collects 2, 3, 2 and then fails.
        if (!is_data_cluster(cluster) || clusters.size() >= volume_.cluster_count)
            return dos_general_failure;
        clusters.push_back(cluster);
        uint32_t next = 0;
        if (dos_error e = entry(cluster, next); e != dos_ok)
            return e;
        if (ends_chain(next))
            return dos_ok;
        cluster = next;
    }
}

// Finding nothing is success with cluster 0, so callers can tell a full range from a failed read.
dos_error fat_table::find_free(uint32_t from, uint32_t to, uint32_t& cluster) {
    cluster = 0;
    for (uint32_t c = from; c < to; ++c) {
        uint32_t value = 0;
        if (dos_error e = entry(c, value); e != dos_ok)
            return e;
        if (value == 0) {
            cluster = c;
            return dos_ok;
        }
    }
    return dos_ok;
}

dos_error fat_table::allocate(uint32_t& cluster) {
    cluster = 0;
    uint32_t end = volume_.last_cluster() + 1;
    if (!volume_.is_fat32()) {
        if (dos_error e = find_free(lowest_free_, end, cluster); e != dos_ok)
            return e;
        // Everything up to the cluster found is in use. On a full disk the next search is empty
        // until set_entry() frees something.
        lowest_free_ = cluster == 0 ? end : cluster + 1;
    } else if (search_from_ != 0) {
        uint32_t from = search_from_;
        dos_error e = find_free(from, end, cluster);
        if (e == dos_ok && cluster == 0)
            e = find_free(2, from, cluster);
        if (e != dos_ok)
            return e;
        // With last cluster 100 and a start at 90, the search covers 90 to 100, then 2 to 89;
        // after giving 100 it starts again at 2.
        search_from_ = cluster == 0 ? 0 : cluster + 1 == end ? 2 : cluster + 1;
    }
    if (cluster == 0)
        return dos_ok;
    // Marked at once, so that the next call cannot give the same cluster.
    if (dos_error e = set_entry(cluster, end_of_chain()); e != dos_ok) {
        cluster = 0;
        return e;
    }
    last_allocated_ = cluster;
    return dos_ok;
}

dos_error fat_table::release(uint32_t cluster) {
    return is_data_cluster(cluster) ? set_entry(cluster, 0) : dos_ok;
}

void fat_table::start_search_at(uint32_t cluster) {
    search_from_ = is_data_cluster(cluster) ? cluster : 2;
}

// With two copies of 9 sectors and changes in sectors 3 to 4, the run is [3, 14): the rest of the
// first copy and the second up to its sector 4.
void fat_table::run_to_write(uint32_t first, uint32_t last, uint32_t& from, uint32_t& to) const {
    from = first_copy_ * volume_.fat_sectors + first;
    to = (first_copy_ + copies_ - 1) * volume_.fat_sectors + last + 1;
}

// Needs a run that is not empty. A held sector is visited once for each copy in which the run
// covers it, and `at` rises from call to call, which still_on_disk() relies on. For [3, 14) with 9
// sectors a copy, it visits sectors 3 to 8 of copy 0, then 0 to 4 of copy 1.
template <typename Visit> void fat_table::for_each_held(uint32_t from, uint32_t to, Visit visit) {
    uint32_t per_copy = volume_.fat_sectors;
    for (uint32_t c = from / per_copy; c <= (to - 1) / per_copy; ++c) {
        uint32_t low = std::max(from, c * per_copy) - c * per_copy;
        uint32_t high = std::min(to, (c + 1) * per_copy) - c * per_copy;
        for (auto i = held_.lower_bound(low); i != held_.end() && i->first < high; ++i)
            visit(c * per_copy + i->first - from, i->second,
                  i->second.on_disk.data() + size_t{c - first_copy_} * volume_.sector_size);
    }
}

bool fat_table::as_held(uint32_t from, uint32_t to, const uint8_t* on_disk) {
    uint32_t size = volume_.sector_size;
    bool same = true;
    for_each_held(from, to, [&](uint32_t at, held_sector&, const uint8_t* last_seen) {
        same = same && std::memcmp(on_disk + size_t{at} * size, last_seen, size) == 0;
    });
    return same;
}

dos_error fat_table::flush() {
    if (changed_.empty())
        return dos_ok;
    uint32_t from = 0, to = 0;
    run_to_write(*changed_.begin(), *changed_.rbegin(), from, to);
    uint32_t size = volume_.sector_size;
    // The sectors never read here go back as the disk holds them, so that another program's
    // write there stands; those read, as this table holds them, in every copy.
    auto compose = [&](uint8_t* run) {
        // Compared before anything is copied in, while the run still has the disk's own bytes.
        if (!as_held(from, to, run))
            return false;
        for_each_held(from, to, [&](uint32_t at, held_sector& held, const uint8_t*) {
            std::memcpy(run + size_t{at} * size, held.bytes.data(), size);
        });
        return true;
    };
    if (dos_error e = sectors_.write_over(volume_.fat_start + from, to - from, compose);
        e != dos_ok)
        return e;
    // Reached only after a successful write. After a failure both last_seen and changed_ stay as
    // they were, so the changes are still pending.
    for_each_held(from, to, [&](uint32_t, held_sector& held, uint8_t* last_seen) {
        std::memcpy(last_seen, held.bytes.data(), size);
    });
    changed_.clear();
    return dos_ok;
}

dos_error fat_table::still_on_disk(const std::vector<uint32_t>& to_release) {
    // A copy, so that asking about clusters to release does not mark their sectors as changed.
    std::set<uint32_t> changed = changed_;
    for (uint32_t cluster : to_release) {
        uint32_t first = 0, last = 0;
        if (!is_data_cluster(cluster))
            continue;
        sectors_of(cluster, first, last);
        changed.insert(first);
        changed.insert(last);
    }
    if (changed.empty())
        return dos_ok;
    uint32_t from = 0, to = 0;
    run_to_write(*changed.begin(), *changed.rbegin(), from, to);
    // Only the sectors read here are compared, each run of them in one read: the others hold
    // nothing that this table relied on, and the flush reads them in its own check.
    uint32_t size = volume_.sector_size;
    std::vector<uint8_t> expected;
    uint32_t run_from = 0, run_to = 0;
    auto check_run = [&]() -> dos_error {
        if (run_to == run_from)
            return dos_ok;
        return sectors_.still_holds(volume_.fat_start + from + run_from, run_to - run_from,
                                    expected.data());
    };
    dos_error e = dos_ok;
    for_each_held(from, to, [&](uint32_t at, held_sector&, const uint8_t* last_seen) {
        if (e != dos_ok)
            return;
        // A gap ends the run: held sectors at 0, 1 and 4 are checked as [0, 2) and then [4, 5).
        if (at != run_to) {
            e = check_run();
            expected.clear();
            run_from = run_to = at;
        }
        // The bytes last seen, not the working ones, whose changes the disk does not have yet.
        expected.insert(expected.end(), last_seen, last_seen + size);
        ++run_to;
    });
    // No gap follows the last run, so it is checked here.
    return e != dos_ok ? e : check_run();
}

} // namespace fat
