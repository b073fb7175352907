#include "fat/sectors.h"

#include <algorithm>
#include <cstring>

namespace fat {

dos_error sector_io::read(uint32_t first, uint32_t count, uint8_t* bytes) {
    if (!inside(first, count))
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
        uint32_t reach =
            std::min({window_sectors, total_ - first, geometry_.sector_count() - first});
        window_.resize(window_bytes);
        window_count_ = 0;
        if (geometry_.read(first, reach, window_.data())) {
            window_first_ = first;
            window_count_ = reach;
            std::memcpy(bytes, window_.data(), count * size);
            return dos_ok;
        }
    }
    return geometry_.read(first, count, bytes) ? dos_ok : dos_general_failure;
}

dos_error sector_io::write(uint32_t first, uint32_t count, const uint8_t* bytes) {
    if (read_only())
        return dos_access_denied;
    if (first < first_writable_ || !inside(first, count))
        return dos_general_failure;
    size_t size = sector_size();
    bool ok = geometry_.write(first, count, bytes);
    uint32_t from = std::max(first, window_first_);
    uint32_t to = std::min(first + count, window_first_ + window_count_);
    if (!ok)
        window_count_ = 0; // what the disk holds now is not known
    else if (from < to)
        std::memcpy(window_.data() + (from - window_first_) * size, bytes + (from - first) * size,
                    (to - from) * size);
    return ok ? dos_ok : dos_general_failure;
}

} // namespace fat
