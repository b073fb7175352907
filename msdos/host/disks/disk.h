// The disk behind an image drive: the kind of sector device that its file is. Each kind joins
// here, and the file system above it does not change.
#pragma once

#include <memory>
#include <string>

#include "disks/sector_device.h"

namespace disks {

// A disk is written where the host lets it be, unless it is write-protected by a setting.
enum class disk_access { as_allowed, write_protected };

// The disk that the file at `path` holds, opened and locked; on failure nullptr and a one-line
// `reason`, the file untouched.
std::unique_ptr<sector_device> open_disk(const std::string& path, disk_access access,
                                         std::string& reason);

} // namespace disks
