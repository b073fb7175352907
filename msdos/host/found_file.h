// What a search of a directory reports of a file it found, on any kind of drive.
#pragma once

#include <cstdint>
#include <string>

#include "dos_calls.h"

struct found_file {
    std::string name; // "NAME.EXT", at most 12 characters
    uint8_t attributes = 0;
    dos_file_time stamp{};
    uint32_t size = 0;
};
