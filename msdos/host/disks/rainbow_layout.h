// The DEC Rainbow's RX50 diskette under MS-DOS: 400 KB, a fixed layout without a parameter
// block (tools that make such images readable elsewhere may write one), and a disk whose
// sectors come in either of two orders.
#pragma once

#include "disks/layout.h"

namespace disks {

// The volume of a Rainbow MS-DOS diskette, in the sector order that its FATs tell. Asked only
// of a disk without a usable parameter block: a disk of the diskette's size that holds no
// volume we can use is refused, and so is one whose FAT begins where a Rainbow's does but
// whose size is not the diskette's.
layout_match rainbow_volume(sector_device& disk);

// For a disk whose parameter block is usable: when it states the Rainbow's layout on a disk of
// the diskette's size, the volume as rainbow_volume finds it (the block says nothing of the
// order, and a block read in the wrong order would be believed), refused where the FATs tell
// no order; else not this kind.
layout_match stated_rainbow_volume(sector_device& disk, const stated_parameters& stated);

} // namespace disks
