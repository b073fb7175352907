#pragma once

#include "dos_error.h"

// The one report of a file service that failed: "name: message" on standard error.
void report_system_error(const char* name, dos_error error);
