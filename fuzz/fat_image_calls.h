// The calls that an input of the FAT fuzz target makes: which they are, what each may answer,
// and how their arguments are read from the input's bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dos_error.h"
#include "fat/volume.h"

enum call : uint8_t {
    open_file,
    create_file,
    close_file,
    read_file,
    write_file,
    seek_file,
    remove_file,
    get_attributes,
    set_attributes,
    find_first,
    find_next,
    check_directory,
    set_stamp,
    call_count
};

extern const char* const call_names[];

// The codes that each call may give besides success.
bool may_give(call c, dos_error e);

class call_bytes {
  public:
    call_bytes(const uint8_t* bytes, size_t size) : at_(bytes), end_(bytes + size) {}
    bool empty() const { return at_ == end_; }
    // Zero once the calls are used up.
    uint8_t next() { return at_ == end_ ? 0 : *at_++; }
    uint32_t next_word() { return next() | uint32_t{next()} << 8; }
    uint32_t next_long() { return next_word() | next_word() << 16; }

    // A path of the table, or one made of the bytes that follow.
    fat::dos_path path();
    // A byte count around sectors and clusters, or any count up to 32767.
    uint32_t count();

  private:
    const uint8_t* at_;
    const uint8_t* end_;
};
