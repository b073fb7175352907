// Logical sectors of the volume, read and written through its geometry. Only the file
// system's own sectors (FATs, root directory, data area) may be written: the boot sector and
// the other reserved sectors never are.
#pragma once

#include <cstdint>

#include "dos_error.h"
#include "fat/geometry.h"
#include "fat/image_file.h"

namespace fat {

class sector_io {
  public:
    // Sectors below `first_writable` are read-only; `total` sectors belong to the volume.
    sector_io(image_file& image, const geometry& where, uint32_t first_writable, uint32_t total)
        : image_(image), where_(where), first_writable_(first_writable), total_(total) {}

    uint32_t sector_size() const { return where_.sector_size(); }
    bool read_only() const { return image_.read_only(); }
    // `count` sectors from `first`, into or out of `count` * sector_size() bytes. A sector
    // outside the volume or a failing host gives general failure; any write to a read-only
    // image gives access denied.
    dos_error read(uint32_t first, uint32_t count, uint8_t* bytes) const;
    dos_error write(uint32_t first, uint32_t count, const uint8_t* bytes);

  private:
    bool inside(uint32_t first, uint32_t count) const {
        return first <= total_ && count <= total_ - first;
    }
    image_file& image_;
    const geometry& where_;
    uint32_t first_writable_;
    uint32_t total_;
};

} // namespace fat
