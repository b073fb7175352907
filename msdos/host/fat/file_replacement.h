// A file replaced whole, never half: the new bytes go into a new file in the same folder,
// which is given all the old file is besides its bytes (file_identity.h), synced, and renamed
// over the old one, so that whatever happens meanwhile (a kill, a power cut, a full disk) the
// name holds the old bytes or all the new ones.
#pragma once

#include <functional>
#include <string>

#include <sys/stat.h>

namespace fat {

// Puts the bytes of the file open as `source` in place of the file `name` in the folder
// `folder` (a descriptor), which must still be the file that `before` describes, unchanged
// since; false with a one-line `reason` otherwise or when the host fails, the old file then as
// it was. `confirm` is asked once the new file is on the disk and before it takes the name:
// its false and `reason` keep the old.
bool replace_file(int folder, const std::string& name, const struct stat& before, int source,
                  const std::function<bool(std::string& reason)>& confirm, std::string& reason);

// Whether the folder takes every name that replace_file may give the new file beside `name`.
bool spare_names_fit(int folder, const std::string& name);

} // namespace fat
