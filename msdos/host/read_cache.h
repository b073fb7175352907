// A read window, as MS-DOS's disk buffers keep what a program is reading: a stretch of a file
// (or of a volume's sectors), read ahead only when reads run on in sequence, so that a program
// reading small blocks one after another costs one host read per window, while one that jumps
// about costs one host read per request, no more. The handles keep one for each host file
// they read, and the FAT code one for each volume.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "dos_error.h"

class read_cache {
  public:
    // 32 KiB: 32 of a temp file's blocks, or 64 sectors, for one host read.
    static constexpr size_t window = 32768;

    // Up to `count` bytes at `at`, fewer only at the end of the file. `fill(at, into, count,
    // got)` reads the file itself, as many bytes as asked but at the end.
    template <typename Fill>
    dos_error read(int64_t at, char* bytes, size_t count, size_t& done, Fill fill) {
        done = 0;
        if (count == 0)
            return dos_ok;
        if (holds(at, count)) {
            std::memcpy(bytes, window_.get() + (at - start_), count);
            done = count;
        } else if (at == next_ && count < window) {
            if (window_ == nullptr)
                window_ = std::make_unique<char[]>(window);
            length_ = 0;
            size_t got = 0;
            if (fill(at, window_.get(), window, got) == dos_ok) {
                start_ = at;
                length_ = got;
                done = std::min(count, got);
                std::memcpy(bytes, window_.get(), done);
            } else if (dos_error e = fill(at, bytes, count, done); e != dos_ok) {
                // A window that cannot be read whole (a damaged file ends short of its size)
                // leaves the request to be read on its own.
                return e;
            }
        } else if (dos_error e = fill(at, bytes, count, done); e != dos_ok) {
            return e;
        }
        next_ = at + static_cast<int64_t>(done);
        return dos_ok;
    }

    // After `count` bytes at `at` were written to the file: the window holds them too.
    void update(int64_t at, const char* bytes, size_t count) {
        int64_t from = std::max(at, start_);
        int64_t to =
            std::min(at + static_cast<int64_t>(count), start_ + static_cast<int64_t>(length_));
        if (from < to)
            std::memcpy(window_.get() + (from - start_), bytes + (from - at),
                        static_cast<size_t>(to - from));
    }

    // After the file changed in a way not known: nothing kept. The next read still counts as
    // one in sequence if it would have before.
    void drop() { length_ = 0; }

  private:
    bool holds(int64_t at, size_t count) const {
        return length_ > 0 && at >= start_ && count <= length_ &&
               at - start_ <= static_cast<int64_t>(length_ - count);
    }

    std::unique_ptr<char[]> window_; // made on the first fill
    int64_t start_ = 0;
    size_t length_ = 0;
    int64_t next_ = 0; // where the last read ended; the first read from the start runs on too
};
