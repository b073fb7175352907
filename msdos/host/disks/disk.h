// The disk behind an image drive and the volume on it. Each kind of disk is one probe of the
// opened file: the disk found (with the volume that a layout finds on it), not this kind, or
// refused with a reason; the first answer that is not "not this kind" decides. A new kind of
// disk is a file of its own and one entry in open_disk's list, and the file system above it
// does not change.
#pragma once

#include <memory>
#include <string>

#include "disks/layout.h"
#include "disks/raw_image_disk.h"
#include "disks/sector_device.h"

namespace disks {

// A disk is written where the host lets it be, unless it is write-protected by a setting.
enum class disk_access { as_allowed, write_protected };

// The user's file as opened, and the volume that a layout finds in it taken as a raw image:
// what each probe starts from, so that nothing is probed twice. A probe that answers takes
// the file over when its disk is kept in it.
struct opened_file {
    std::unique_ptr<raw_image_disk> file;
    uint32_t partition = 0; // which volume is asked for (find_volume)
    layout_match as_raw_image;
};

struct disk_match {
    layout_outcome outcome = layout_outcome::not_this_kind;
    std::unique_ptr<sector_device> disk; // when found, before the volume that lies on it
    volume_location volume;              // when found
    std::string reason;                  // when refused: one line

    // `disk` with what a layout found on it: found, or refused with the layout's reason.
    static disk_match of(std::unique_ptr<sector_device> disk, layout_match layout);
    static disk_match refused(std::string reason);
};

// The disk that the file at `path` holds, opened and locked (or, `beside_another`, sharing
// the open file of another disk of this run on it: raw_image_disk::open), and the volume on it
// that `partition` names (find_volume); refused with a one-line reason, the file untouched,
// when the file cannot be opened or no probe finds that volume in it.
disk_match open_disk(const std::string& path, disk_access access, uint32_t partition = 0,
                     bool beside_another = false);

} // namespace disks
