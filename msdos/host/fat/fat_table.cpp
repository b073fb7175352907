#include "fat/fat_table.h"

#include <algorithm>

namespace fat {

dos_error fat_table::load() {
    uint32_t size = volume_.sector_size;
    size_t copy_bytes = size_t{volume_.fat_sectors} * size;
    bytes_.assign(copy_bytes, 0);
    on_disk_.assign(copy_bytes * volume_.fat_count, 0);
    changed_.assign(volume_.fat_sectors, false);
    lowest_free_ = 2;
    free_change_ = 0;
    last_allocated_ = 0;
    if (dos_error e = sectors_.read(volume_.fat_start, volume_.fat_sectors, on_disk_.data());
        e != dos_ok)
        return e;
    std::copy_n(on_disk_.begin(), copy_bytes, bytes_.begin());
    // A sector in which another copy differs (an interrupted run left it so) is written again
    // with the next change, from the first copy, as fsck.fat settles it.
    for (uint32_t c = 1; c < volume_.fat_count; ++c) {
        auto copy = on_disk_.begin() + static_cast<ptrdiff_t>(copy_bytes * c);
        bool read = sectors_.read(volume_.fat_start + c * volume_.fat_sectors, volume_.fat_sectors,
                                  &*copy) == dos_ok;
        for (uint32_t s = 0; s < volume_.fat_sectors; ++s)
            changed_[s] = changed_[s] || !read ||
                          !std::equal(copy + size_t{s} * size, copy + size_t{s + 1} * size,
                                      bytes_.begin() + size_t{s} * size);
    }
    return dos_ok;
}

uint32_t fat_table::entry(uint32_t cluster) const {
    return codec_.read(bytes_.data(), cluster);
}

void fat_table::set_entry(uint32_t cluster, uint32_t value) {
    bool was_free = entry(cluster) == 0;
    codec_.write(bytes_.data(), cluster, value);
    bool is_free = entry(cluster) == 0;
    free_change_ += int64_t{is_free} - int64_t{was_free};
    mark_entry(changed_, cluster);
    if ((value & codec_.mask) == 0 && cluster < lowest_free_)
        lowest_free_ = cluster;
}

void fat_table::mark_entry(std::vector<bool>& changed, uint32_t cluster) const {
    changed[codec_.first_byte(cluster) / volume_.sector_size] = true;
    changed[codec_.last_byte(cluster) / volume_.sector_size] = true;
}

dos_error fat_table::chain(uint32_t first, std::vector<uint32_t>& clusters) const {
    clusters.clear();
    uint32_t cluster = first;
    for (;;) {
        if (!is_data_cluster(cluster) || clusters.size() >= volume_.cluster_count)
            return dos_general_failure;
        clusters.push_back(cluster);
        uint32_t next = entry(cluster);
        if (ends_chain(next))
            return dos_ok;
        cluster = next;
    }
}

bool fat_table::allocate(uint32_t& cluster) {
    for (uint32_t c = lowest_free_; c <= volume_.last_cluster(); ++c) {
        if (entry(c) == 0) {
            set_entry(c, end_of_chain());
            cluster = c;
            last_allocated_ = c;
            lowest_free_ = c + 1;
            return true;
        }
    }
    lowest_free_ = volume_.last_cluster() + 1;
    return false;
}

void fat_table::release(uint32_t cluster) {
    if (is_data_cluster(cluster))
        set_entry(cluster, 0);
}

bool fat_table::run_to_write(const std::vector<bool>& changed, uint32_t& from, uint32_t& to) const {
    auto first = std::find(changed.begin(), changed.end(), true);
    if (first == changed.end())
        return false;
    auto after = std::find(changed.rbegin(), changed.rend(), true).base();
    from = static_cast<uint32_t>(first - changed.begin());
    to = volume_.fat_sectors * (volume_.fat_count - 1) +
         static_cast<uint32_t>(after - changed.begin());
    return true;
}

dos_error fat_table::flush() {
    uint32_t from = 0, to = 0;
    if (!run_to_write(changed_, from, to))
        return dos_ok;
    uint32_t size = volume_.sector_size;
    std::vector<uint8_t> run(size_t{to - from} * size);
    for (uint32_t s = from; s < to; ++s)
        std::copy_n(bytes_.begin() + size_t{s % volume_.fat_sectors} * size, size,
                    run.begin() + size_t{s - from} * size);
    uint8_t* before = on_disk_.data() + size_t{from} * size;
    if (dos_error e = sectors_.write_over(volume_.fat_start + from, to - from, before, run.data());
        e != dos_ok)
        return e;
    std::copy(run.begin(), run.end(), before);
    std::fill(changed_.begin(), changed_.end(), false);
    return dos_ok;
}

dos_error fat_table::still_on_disk(const std::vector<uint32_t>& to_release) {
    std::vector<bool> changed = changed_;
    for (uint32_t cluster : to_release) {
        if (is_data_cluster(cluster))
            mark_entry(changed, cluster);
    }
    uint32_t from = 0, to = 0;
    if (!run_to_write(changed, from, to))
        return dos_ok;
    return sectors_.still_holds(volume_.fat_start + from, to - from,
                                on_disk_.data() + size_t{from} * volume_.sector_size);
}

} // namespace fat
