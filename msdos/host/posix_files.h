// Host files through POSIX, as several of the host's services need them.
#pragma once

#include <cstddef>
#include <string>

// Whether `path` is a folder, or a symbolic link to one.
bool is_folder(const std::string& path);

// Writes all `count` bytes, going on after a partial write or an interrupted one; false when
// the descriptor takes no more.
bool write_all(int fd, const char* bytes, size_t count);
