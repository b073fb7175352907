#include "fat/sectors.h"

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

dos_error sector_io::read(uint32_t first, uint32_t count, uint8_t* bytes) const {
    if (!inside(first, count) || first + count > where_.sector_count())
        return dos_general_failure;
    size_t size = sector_size();
    bool ok = for_each_run(where_, first, count, [&](uint64_t offset, uint32_t at, uint32_t n) {
        return image_.read_at(offset, bytes + at * size, n * size);
    });
    return ok ? dos_ok : dos_general_failure;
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
    return ok ? dos_ok : dos_general_failure;
}

} // namespace fat
