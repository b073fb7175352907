// Assertions on what a run gave, byte for byte.
#pragma once

#include <string>

#include "scenario.h"

// Shows bytes with carriage returns, line feeds and other control bytes made visible.
std::string visible(const std::string& bytes);

// Compares the run with the scenario's expectations: output, error output, status, files.
void expect_outcome(const scenario& s, const outcome& got);

// Compares two runs of the same scenario (for example two builds) in the same way, but for
// fsck.fat's reports on their images, which the caller judges.
void expect_same_outcome(const scenario& s, const outcome& expected, const outcome& got,
                         bool compare_attributes);
