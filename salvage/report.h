// What salvage says on standard error about a file or a value it was given: one line,
// "name: message", the name as the user gave it.
#pragma once

#include <cstdint>

#include "dos_error.h"

void report(const char* name, const char* message);

// The same with a block number behind the message: "name: message N".
void report_block(const char* name, const char* message, uint16_t block);

// The report of a file service that failed: the platform's message for the error.
void report_system_error(const char* name, dos_error error);

// What salvage says of a drive it was to scan: "drive C: message", once.
void report_drive(char letter, const char* message);
