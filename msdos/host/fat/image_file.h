// The image file behind a mounted volume: opened for writing when the host allows it, else
// read-only (a write-protected disk), and locked for as long as it is mounted so that two runs
// never change one image at the same time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace fat {

class image_file {
  public:
    // Opens and locks the regular file at `path`; on failure gives nullptr and a one-line
    // `reason`.
    static std::unique_ptr<image_file> open(const std::string& path, std::string& reason);
    ~image_file();
    image_file(const image_file&) = delete;
    image_file& operator=(const image_file&) = delete;

    bool read_only() const { return read_only_; }
    uint64_t size() const { return size_; }
    // Exactly `count` bytes at `offset`, which lie wholly inside the file; false otherwise or
    // when the host fails.
    bool read_at(uint64_t offset, void* bytes, size_t count) const;
    bool write_at(uint64_t offset, const void* bytes, size_t count);

  private:
    image_file(int fd, bool read_only, uint64_t size)
        : fd_(fd), read_only_(read_only), size_(size) {}
    bool inside(uint64_t offset, size_t count) const {
        return offset <= size_ && count <= size_ - offset;
    }
    int fd_;
    bool read_only_;
    uint64_t size_;
};

} // namespace fat
