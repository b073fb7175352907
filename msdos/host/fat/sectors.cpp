#include "fat/sectors.h"

#include <algorithm>
#include <cstring>

namespace fat {

namespace {

// Calls `transfer(offset, sector_index, run_length)` for each run of sectors that lie one after
// another in the file, so a linear volume costs one host call per request.
template <typename Transfer>
bool for_each_run(const geometry& where, uint32_t first, uint32_t count, Transfer transfer) {
    uint32_t size = where.sector_size();
    uint32_t done = 0;
    while (done < count) {
        uint64_t offset = where.offset_of(first + done);
        uint32_t run = 1;
        while (done + run < count &&
               where.offset_of(first + done + run) == offset + uint64_t{run} * size)
            ++run;
        if (!transfer(offset, done, run))
            return false;
        done += run;
    }
    return true;
}

} // namespace

bool sector_io::transfer_in(uint32_t first, uint32_t count, uint8_t* bytes) const {
    size_t size = sector_size();
    return for_each_run(where_, first, count, [&](uint64_t offset, uint32_t at, uint32_t n) {
        return image_.read_at(offset, bytes + at * size, n * size);
    });
}

dos_error sector_io::read(uint32_t first, uint32_t count, uint8_t* bytes) const {
    if (!inside(first, count) || first + count > where_.sector_count())
        return dos_general_failure;
    size_t size = sector_size();
    uint32_t window_sectors = window_bytes / sector_size();
    bool in_sequence = first == next_;
    next_ = first + count;
    if (window_holds(first, count)) {
        std::memcpy(bytes, window_.data() + (first - window_first_) * size, count * size);
        return dos_ok;
    }
    if (in_sequence && count < window_sectors) {
        uint32_t reach = std::min({window_sectors, total_ - first, where_.sector_count() - first});
        window_.resize(window_bytes);
        window_count_ = 0;
        if (transfer_in(first, reach, window_.data())) {
            window_first_ = first;
            window_count_ = reach;
            std::memcpy(bytes, window_.data(), count * size);
            return dos_ok;
        }
    }
    return transfer_in(first, count, bytes) ? dos_ok : dos_general_failure;
}

dos_error sector_io::write(uint32_t first, uint32_t count, const uint8_t* bytes) {
    if (image_.read_only())
        return dos_access_denied;
    if (first < first_writable_ || !inside(first, count) || first + count > where_.sector_count())
        return dos_general_failure;
    size_t size = sector_size();
    bool ok = for_each_run(where_, first, count, [&](uint64_t offset, uint32_t at, uint32_t n) {
        return image_.write_at(offset, bytes + at * size, n * size);
    });
    uint32_t from = std::max(first, window_first_);
    uint32_t to = std::min(first + count, window_first_ + window_count_);
    if (!ok)
        window_count_ = 0; // what the image holds now is not known
    else if (from < to)
        std::memcpy(window_.data() + (from - window_first_) * size, bytes + (from - first) * size,
                    (to - from) * size);
    return ok ? dos_ok : dos_general_failure;
}

} // namespace fat
