// Rows of the crash sweep's own: runs that change a FAT12 entry lying across two sectors.
#pragma once

#include <vector>

#include "scenario.h"

std::vector<scenario> fat_sector_rows();
