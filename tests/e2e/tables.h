// The end-to-end scenarios of each program.
#pragma once

#include <vector>

#include "scenario.h"

std::vector<scenario> salvage_scenarios();
std::vector<scenario> bootmender_scenarios();

// The rows that can run on drives of that kind, each with its drives laid out so: the kind is a
// column of the tables, the rows themselves the same.
std::vector<scenario> on_drives_of_kind(const std::vector<scenario>& rows, drive_kind kind);
