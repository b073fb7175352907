// Host failures as MS-DOS reports them.
#pragma once

#include "dos_error.h"

// The MS-DOS error code for a host errno value.
dos_error dos_error_from_errno(int error);

// The code for the host call that has just failed.
dos_error last_host_error();
