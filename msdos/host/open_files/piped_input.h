// Standard input from a pipe as an open file. Under MS-DOS a pipe is a file, and programs
// position it; the host keeps a copy of what it has read from the pipe once the program
// positions it, and serves the handle from the copy wherever it has been positioned. A program
// that only reads (a question's answers) is served from the pipe itself, and nothing is
// written anywhere.
#pragma once

#include <string>

#include "host/open_files/descriptor_file.h"

// No program here positions a pipe beyond its 65536th kilobyte (a temp file's last block
// ends there), and an endless pipe must not fill the host's disk: the copy stops there, and
// reading a positioned pipe at or beyond it finds the end.
constexpr int64_t piped_input_limit = int64_t{65536} * 1024;
// What is read before the first positioning is kept in memory up to here, the most that one
// read of MS-DOS can ask for; a pipe read further without being positioned is a stream from
// then on, which can no longer be positioned.
constexpr size_t piped_input_kept = 65535;

class piped_input final : public descriptor_file {
  public:
    // Takes the pipe `fd` over, standard input of a program whose current drive is `drive`.
    piped_input(int fd, bool readable, bool writable, uint8_t drive)
        : descriptor_file(fd, readable, writable), drive_(drive) {}
    ~piped_input() override;

    // Up to `count` bytes at the handle's position: from the copy where it holds them, else
    // from the pipe, as far as asked and no further, keeping what arrives.
    dos_error read(char* bytes, size_t count, size_t& done) override;
    // The pipe is read into the copy up to the new position, or to its end for a position
    // from the end, never past the limit.
    dos_error seek(int64_t offset, int whence, uint32_t& position) override;
    // As a file on the current drive, which is what MS-DOS makes of a pipe.
    uint16_t device_information() const override { return drive_; }
    file_identity identity() const override { return {}; }
    dos_error close() override;
    void close_at_end() override;

  private:
    dos_error read_unpositioned(char* bytes, size_t count, size_t& done);
    dos_error make_copy();
    dos_error keep(const char* bytes, size_t count);
    dos_error move_copy_to_tmp();
    dos_error pull(char* bytes, size_t count, size_t& done);
    dos_error copy_extent(int64_t& length, int64_t& position) const;
    dos_error pull_until(int64_t wanted);
    void drop_copy();

    uint8_t drive_;
    // Before the first positioning: what has been read, while it is no more than
    // piped_input_kept bytes; `streaming` once it was more.
    std::string kept_;
    bool streaming_ = false;
    // From the first positioning on: an unnamed host file in TMPDIR, or in /tmp when TMPDIR
    // is not set, cannot make it or is full (`copy_in_tmp_`).
    int copy_ = -1;
    bool copy_in_tmp_ = false;
};
