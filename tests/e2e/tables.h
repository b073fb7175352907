// The end-to-end scenarios of each program.
#pragma once

#include <vector>

#include "scenario.h"

std::vector<scenario> salvage_scenarios();
std::vector<scenario> bootmender_scenarios();
