// MS-DOS date and time stamps of host times: local time, 2-second resolution, 1980 to 2107.
#pragma once

#include <ctime>

#include "dos_calls.h"

// The stamp of a host time, clamped to 1 January 1980 and 31 December 2107.
dos_file_time stamp_from_host_time(time_t when);
time_t host_time_from_stamp(dos_file_time stamp);
