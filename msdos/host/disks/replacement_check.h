// Whether a file can be replaced as file_replacement.h replaces it, the new file keeping all of
// the old one's identity, known before anything is written: a disk whose write-back could only
// fail, or lose something of the user's file, is served write-protected from the start.
#pragma once

#include <string>

#include <sys/stat.h>

namespace disks {

// Whether the file open as `fd`, whose status is `status`, named `name` in the folder open as
// `folder`, can be replaced whole; false with `why` when not, in words that name the file "the
// container". The answer describes the file and its folder, not one replacement, so it holds
// for each one after.
bool replaceable(int folder, const std::string& name, int fd, const struct stat& status,
                 std::string& why);

} // namespace disks
