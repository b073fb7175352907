#include "tables.h"

std::vector<scenario> bootmender_scenarios() { return {}; }
