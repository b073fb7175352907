// An open file of a mounted volume: read and written at its own position. Writing where the
// file has clusters rewrites them in place; growing allocates the lowest free clusters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "dos_calls.h"
#include "dos_error.h"

namespace fat {

struct file_node;
struct volume_state;

class file {
  public:
    file(std::shared_ptr<volume_state> volume, std::shared_ptr<file_node> node, bool readable,
         bool writable);
    ~file(); // closes, if close() was not called
    file(const file&) = delete;
    file& operator=(const file&) = delete;

    // Up to `count` bytes from the position; fewer at the end of the file.
    dos_error read(uint8_t* bytes, size_t count, size_t& done);
    // `count` bytes at the position; fewer when the disk is full (not an error, as in MS-DOS).
    // A gap between the end and the position reads as zeros. Writing no bytes makes the
    // position the file's end, freeing the clusters past it.
    dos_error write(const uint8_t* bytes, size_t count, size_t& done);
    void seek(uint32_t position) { position_ = position; }
    uint32_t position() const { return position_; }
    uint32_t size() const;
    dos_file_time stamp() const;
    // Where the file's directory entry lies on the volume: the same for every handle on it.
    uint64_t entry_key() const;
    // The date and time that close will store.
    dos_error set_stamp(dos_file_time stamp);
    // For a file that was written: the archive bit, size, date and time into its entry.
    dos_error close();

  private:
    // Before each call that reaches the disk: general failure when another program changed the
    // file's entry or chain meanwhile (or the FAT cannot be read again).
    dos_error on_disk_as_held();
    dos_error write_here(const uint8_t* bytes, size_t count, size_t& done);
    dos_error store_entry();
    std::shared_ptr<volume_state> volume_;
    std::shared_ptr<file_node> node_;
    bool readable_;
    bool writable_;
    bool closed_ = false;
    uint32_t position_ = 0;
};

} // namespace fat
