// The DOS build that this build folder made, and the DOSBox to run it with: dosbox on PATH,
// or the program that DOSBOX names.
#pragma once

#include "dosbox_runner.h"

dos_build this_dos_build();
