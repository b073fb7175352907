// The one file that a request's name names, for the functions that work on an existing file
// by its name (delete, attributes).
#pragma once

#include "host/drives/drive.h"
#include "host/host_dos.h"

// The name at DS:DX taken apart and its drive found. A device is no file (5), and a name with
// a wildcard names none: 2, or 3 where the directory it would lie in is missing.
dos_error resolve_named_file(const dos_registers& r, parsed_name& name, drive*& on);
