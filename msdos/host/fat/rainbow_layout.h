// The DEC Rainbow's RX50 diskette under MS-DOS: 400 KB, no parameter block, a fixed layout,
// and an image file in either of two sector orders.
#pragma once

#include <string>

#include "fat/image_file.h"
#include "fat/layout.h"

namespace fat {

constexpr uint64_t rx50_image_size = 409600; // 80 tracks of 10 sectors of 512 bytes

enum class rainbow_match {
    found,
    // A file of the diskette's size that holds no volume we can use, or one whose FAT begins
    // where a Rainbow's does but whose size is not the diskette's: `reason` says which.
    refused,
    not_rainbow,
};

// The volume of a Rainbow MS-DOS diskette, in the sector order whose FAT copies read right.
// Only a file without a usable parameter block is asked.
rainbow_match find_rainbow_volume(const image_file& image, volume_location& found,
                                  std::string& reason);

} // namespace fat
