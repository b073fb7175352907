// The MS-DOS attribute byte of host files. It is kept in the extended attribute
// user.DOSATTRIB as the text "0x%x", as Wine and Samba keep it, and its read-only bit is
// mirrored in the host's write permission.
#pragma once

#include <cstdint>
#include <string>

#include "dos_error.h"

// The attribute byte of the existing file or directory at `path`: the stored one, else
// archive for a file and directory for a directory; read-only also when the owner may not
// write; the directory bit always as the host has it.
dos_error read_attributes(const std::string& path, uint8_t& attributes);

// Stores read-only, hidden, system and archive for the file or directory at `path`. Where the
// host file system keeps no extended attributes, the read-only bit still holds.
dos_error write_attributes(const std::string& path, uint8_t attributes);

// Whether the file at `path` may not be written or deleted; errors count as "may not".
bool is_read_only(const std::string& path);
