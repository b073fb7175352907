// Where an open file lies: its folder and its name there, found from the file itself, so that
// a file named through a symbolic link is found where it is, the link left alone.
#pragma once

#include <string>

#include <sys/stat.h>

namespace disks {

// The folder (a descriptor of O_PATH, the caller's to close) and the name in it of the file
// open as `fd`, whose status is `status`; false when no folder holds it under that name now
// (it was renamed or deleted meanwhile).
bool place_of(int fd, const struct stat& status, int& folder, std::string& name);

} // namespace disks
