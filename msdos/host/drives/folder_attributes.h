// The MS-DOS attribute byte of host files. It is kept in the extended attribute
// user.DOSATTRIB as the text "0x%x", as Wine and Samba keep it, and its read-only bit is
// mirrored in the host's write permission.
#pragma once

#include "dos_error.h"
#include <cstdint>

// The attribute byte of the file or directory open as `fd`: the stored one, else archive for
// a file and directory for a directory; read-only also when the owner may not write; the
// directory bit always as the host has it.
dos_error read_attributes(int fd, uint8_t& attributes);

// Stores read-only, hidden, system and archive for the file or directory open as `fd`. Where
// the host file system keeps no extended attributes, the read-only bit still holds.
dos_error write_attributes(int fd, uint8_t attributes);

// Whether the file open as `fd` may not be written or deleted; errors count as "may not".
bool is_read_only(int fd);
