// A file replaced whole, never half: the new bytes go into a new file in the same folder,
// which is given all the old file is besides its bytes (file_identity.h), synced, and renamed
// over the old one, so that whatever happens meanwhile (a kill, a power cut, a full disk) the
// name holds the old bytes or all the new ones.
#pragma once

#include <functional>
#include <string>

#include <sys/stat.h>

#include "host/posix_files.h"

namespace disks {

// The file that took the old one's name: open, locked as the old one was, and its status
// after the rename, against which the next replacement checks that nobody changed it since.
struct replacement {
    unique_fd file;
    struct stat status {};
};

// Puts the bytes of the file open as `source` in place of the file `name` in the folder
// `folder` (a descriptor), which must still be the file that `before` describes, unchanged
// since; false with a one-line `reason` otherwise or when the host fails, the old file then as
// it was. `confirm` is asked once the new file is on the disk and before it takes the name:
// its false and `reason` keep the old. The new file is held with a lock of the old one's kind
// (`shared` or alone) from before it takes the name, so that no other program finds it
// unlocked.
bool replace_file(int folder, const std::string& name, const struct stat& before, int source,
                  bool shared, const std::function<bool(std::string& reason)>& confirm,
                  replacement& replaced, std::string& reason);

// Whether the folder takes every name that replace_file may give the new file beside `name`.
bool spare_names_fit(int folder, const std::string& name);

} // namespace disks
