// Names fully qualified, as MS-DOS resolves a name to a file: the drive, then the drive's
// current directory (function 47h) unless the name starts at the root, then the name's own
// components, with either separator, "." and ".." applied and each component cut to 8.3 in
// upper case. "tmp\zora0000.000" on drive A, in its root, is "A:\TMP\ZORA0000.000"; so is
// "a:/TMP/../tmp/ZORA00000.0000". Two names lead to one file when their full paths are one text.
#pragma once

#include <cstddef>

#include "dos_error.h"

// The drive, the current directory MS-DOS can hold and a name as long as a command line.
constexpr size_t full_path_room = 256;

struct full_path {
    char text[full_path_room]; // empty when the name leads to no file or does not fit
    bool too_long;             // the full path does not fit: where the name leads is unknown
};

// The full path of `name`. A name that leads to no file (a ".." above the root, a component
// without a name) gives an empty path, and so does one whose full path, or a step on the way
// to it, does not fit; a refusal of function 47h is the error.
dos_error qualify_name(const char* name, full_path& path);

enum class sameness { different, same, cannot_tell };

// Whether `a` and `b` lead to the same file. Names whose last components differ cannot, and
// are told apart without a call; only the others are qualified. A name too long to qualify
// cannot be told from the other.
dos_error same_file(const char* a, const char* b, sameness& answer);
