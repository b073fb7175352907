// A character device as an open file: NUL, CON, a terminal, or a standard stream or file of a
// folder drive that is a character device such as /dev/null. A read gives what one host read
// gives: a line from a terminal.
#pragma once

#include "host/open_files/descriptor_file.h"

class device_file final : public descriptor_file {
  public:
    // Takes `fd` over.
    device_file(int fd, bool readable, bool writable) : descriptor_file(fd, readable, writable) {}

    dos_error read(char* bytes, size_t count, size_t& done) override {
        return read_descriptor(bytes, count, done, -1, true);
    }
    uint16_t device_information() const override { return device_info_character_device; }
    file_identity identity() const override { return {}; }
    int read_key() override;
};
