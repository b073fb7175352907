// Following a DOS path through a volume's directories, for the volume's calls.
#pragma once

#include "fat/directory.h"
#include "fat/volume.h"
#include "fat/volume_state.h"

namespace fat {

// The directory that holds the last component of `path`, resolving `.` and `..` on the way:
// path not found for a component that is missing or not a directory, or that climbs above the
// root.
dos_error parent_of(volume_state& v, const dos_path& path, directory& parent);

// The directory that holds the last component of `path`, as parent_of finds it, and that
// component in entry form: path not found for an empty path, file not found for a component
// that 8.3 cannot hold.
dos_error parent_and_name(volume_state& v, const dos_path& path, directory& parent,
                          uint8_t (&name)[11]);

// The entry that `path` names, in `parent`; the second form for a caller that needs no parent.
dos_error find_entry(volume_state& v, const dos_path& path, directory& parent, dir_entry& entry,
                     entry_place& place);
dos_error find_entry(volume_state& v, const dos_path& path, dir_entry& entry, entry_place& place);

} // namespace fat
