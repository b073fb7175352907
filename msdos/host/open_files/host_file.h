// A host file as an open file: a file of a folder drive, or a standard stream that is a host
// file (or a pipe or socket other than standard input). A regular file that the handle reads
// is served at a position noted by the host, with positioned reads through a read cache.
#pragma once

#include <sys/stat.h>

#include "host/open_files/descriptor_file.h"
#include "host/read_cache.h"

class host_file final : public descriptor_file {
  public:
    // Takes `fd` over, on the file of drive `drive` (0 for A).
    host_file(int fd, bool readable, bool writable, uint8_t drive);
    ~host_file() override;

    // A file of a folder drive: closing it after it was written makes its data last (on the
    // disk, past the host's caches) before the close returns; a file the handle created also
    // its entry in the folder open as `created_in` (taken over; -1 for none).
    void make_durable_at_close(int created_in);

    dos_error read(char* bytes, size_t count, size_t& done) override;
    dos_error write(const char* bytes, size_t count, size_t& done) override;
    dos_error seek(int64_t offset, int whence, uint32_t& position) override;
    uint16_t device_information() const override { return drive_; }
    file_identity identity() const override { return identity_; }
    void forget_cached() override { cache_.drop(); }
    void offset_moved_elsewhere(int fd) override;
    dos_error close() override;
    void close_at_end() override;

  private:
    // The descriptor's own offset is brought to the position (it is `settled_`) wherever it
    // can be seen: before a write, a positioning from the current position or the end, a
    // close, and at the end of the program, since a standard stream's offset is shared with
    // whoever started the program.
    dos_error bring_offset_to_position() override;
    // The sync that make_durable_at_close asks for, once.
    dos_error make_last();

    uint8_t drive_;
    file_identity identity_;
    bool positioned_ = false;
    bool settled_ = true;
    int64_t position_ = 0;
    read_cache cache_;
    bool durable_ = false;
    bool wrote_ = false;
    int created_in_ = -1;
};

// The identity of the host file with status `st`.
file_identity host_file_identity(const struct stat& st);
