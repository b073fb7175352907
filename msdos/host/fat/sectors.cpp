/*
 * Moves sectors between a volume and its geometry, checking bounds, write protection and FAT order
 * on the way. Reads go through the window; a write goes to the disk first and then into the
 * window, while still_holds passes the window by to compare the disk itself. The watcher is told
 * before FAT writes and before a sync, and fat_unordered_ carries between them whether a FAT write
 * still awaits ordering.
 */
#include "fat/sectors.h"

#include <algorithm>
#include <cstring>

namespace fat {

dos_error sector_io::read(uint32_t first, uint32_t count, uint8_t* bytes) {
    if (!inside(first, count))
        return dos_general_failure;
    uint32_t size = sector_size();
    uint32_t end = std::min(total_, geometry_.sector_count());
    // The window reaches no further than the volume's last sector.
    auto fill = [&](int64_t at, char* into, size_t wanted, size_t& got) {
        got = 0;
        auto from = static_cast<uint32_t>(at / size);
        // The window may want more than is left: with 512-byte sectors, `end` 720 and `from` 716,
        // 4096 wanted bytes are cut from 8 sectors to 4.
        uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(wanted / size, end - from));
        if (!geometry_.read(from, n, reinterpret_cast<uint8_t*>(into)))
            return dos_general_failure;
        got = size_t{n} * size;
        return dos_ok;
    };
    size_t done = 0;
    return window_.read(int64_t{first} * size, reinterpret_cast<char*>(bytes), size_t{count} * size,
                        done, fill);
}

dos_error sector_io::write(uint32_t first, uint32_t count, const uint8_t* bytes) {
    if (read_only())
        return dos_access_denied;
    // The one reserved sector passes only when written alone, since a longer run would spill into
    // its neighbours.
    bool reserved =
        first < first_writable_ && !(also_writable_ != 0 && first == also_writable_ && count == 1);
    if (reserved || !inside(first, count))
        return dos_general_failure;
    bool to_fat = watcher_ != nullptr && first < fat_end_ && first + count > first_writable_;
    if (to_fat) {
        if (dos_error e = watcher_->before_fat_write(); e != dos_ok)
            return e;
        // Set before the write, so that one that fails, perhaps partway, still counts as
        // unordered.
        fat_unordered_ = true;
    }
    uint32_t size = sector_size();
    if (!geometry_.write(first, count, bytes)) {
        window_.drop(); // what the disk holds now is not known
        return dos_general_failure;
    }
    window_.update(int64_t{first} * size, reinterpret_cast<const char*>(bytes),
                   size_t{count} * size);
    return dos_ok;
}

dos_error sector_io::still_holds(uint32_t first, uint32_t count, const uint8_t* expected) {
    if (!inside(first, count))
        return dos_general_failure;
    size_t bytes = size_t{count} * sector_size();
    on_disk_.resize(bytes);
    if (!geometry_.read(first, count, on_disk_.data()))
        return dos_general_failure;
    if (std::memcmp(on_disk_.data(), expected, bytes) == 0)
        return dos_ok;
    met_another_writer_ = true;
    window_.drop();
    return dos_general_failure;
}

dos_error sector_io::write_over(uint32_t first, uint32_t count, const uint8_t* expected,
                                const uint8_t* bytes) {
    if (read_only())
        return dos_access_denied;
    if (dos_error e = still_holds(first, count, expected); e != dos_ok)
        return e;
    return write(first, count, bytes);
}

dos_error sector_io::sync() {
    if (read_only())
        return dos_ok;
    // The watcher goes first so that whatever it writes is covered by the sync below.
    if (watcher_ != nullptr) {
        if (dos_error e = watcher_->before_sync(!fat_unordered_); e != dos_ok)
            return e;
    }
    if (!geometry_.sync())
        return dos_general_failure;
    // Reached only on success: after a failed sync the FAT writes still count as unordered.
    fat_unordered_ = false;
    return dos_ok;
}

dos_error sector_io::keep_order() {
    if (read_only())
        return dos_ok;
    if (!geometry_.keep_order())
        return dos_general_failure;
    fat_unordered_ = false;
    return dos_ok;
}

} // namespace fat
