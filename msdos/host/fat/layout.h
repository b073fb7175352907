// Finding the volume in an image file: which geometry its sectors follow and which parameters
// it states. Each kind of image is one layout; the file system code sees only the result.
#pragma once

#include <memory>
#include <string>

#include "fat/geometry.h"
#include "fat/image_file.h"
#include "fat/volume_parameters.h"

namespace fat {

struct volume_location {
    std::unique_ptr<geometry> sectors;
    stated_parameters parameters;
};

// Tries each layout in turn: a volume with a BIOS parameter block at the start of the file,
// then the first FAT12 or FAT16 partition of an MBR partition table, then a DEC Rainbow
// diskette (so a 400 KB file with a parameter block is a PC volume). False with a one-line
// `reason` when none fits.
bool find_volume(const image_file& image, volume_location& found, std::string& reason);

} // namespace fat
