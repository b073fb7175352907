// The DEC Rainbow's RX50 diskette under MS-DOS: 400 KB, no parameter block, a fixed layout,
// and a disk whose sectors come in either of two orders.
#pragma once

#include "fat/layout.h"

namespace fat {

// The volume of a Rainbow MS-DOS diskette, in the sector order whose FAT copies read right.
// Asked only of a disk without a usable parameter block: a disk of the diskette's size that
// holds no volume we can use is refused, and so is one whose FAT begins where a Rainbow's
// does but whose size is not the diskette's.
layout_match rainbow_volume(sector_device& disk);

} // namespace fat
