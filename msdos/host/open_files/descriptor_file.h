// What the kinds of open file on a host descriptor share (host_file, piped_input,
// device_file): the descriptor, transfers at its offset, stamps from the host's modification
// time, and the rule that the host's own standard streams outlive the handles on them.
#pragma once

#include "host/open_files/open_file.h"

class descriptor_file : public open_file {
  public:
    // Takes `fd` over: it is closed with the file, unless it is one of the host's standard
    // streams.
    descriptor_file(int fd, bool readable, bool writable)
        : open_file(readable, writable), fd_(fd) {}
    ~descriptor_file() override;

    // At the descriptor's offset.
    dos_error write(const char* bytes, size_t count, size_t& done) override;
    // The descriptor's offset moved; a device has no position, and takes any.
    dos_error seek(int64_t offset, int whence, uint32_t& position) override;
    dos_error get_stamp(dos_file_time& stamp) override;
    dos_error set_stamp(dos_file_time stamp) override;
    // A standard stream of the host stays open on /dev/null, so that whoever reads at the
    // other end sees the end while the descriptor number stays taken: a file opened later must
    // not land where the host writes its own messages.
    dos_error close() override;
    void close_at_end() override;
    void settle() override { bring_offset_to_position(); }
    dos_error share_descriptor(int& fd) override;

  protected:
    // The descriptor's offset brought to where the kind serves the file from, for the places
    // where someone else can see it.
    virtual dos_error bring_offset_to_position() { return dos_ok; }
    // The descriptor's offset moved as seek asks; `moved` is the new offset, or -1 for a
    // descriptor that has none.
    dos_error move_offset(int64_t offset, int whence, int64_t& moved);
    // Reads as much as asked, fewer only at the end: at `at` by positioned reads, or at the
    // descriptor's offset when `at` is negative; with `one_read` only what one host read gives
    // (a device gives a line, or what it has, per request).
    dos_error read_descriptor(char* bytes, size_t count, size_t& done, int64_t at = -1,
                              bool one_read = false);
    // A write at the descriptor's offset, or with no bytes a cut of the file at `end`
    // (negative: at the descriptor's offset).
    dos_error write_at_offset(const char* bytes, size_t count, size_t& done, int64_t end = -1);

    int fd_;
};
