// Which release's IO.SYS is at hand, told by the byte pair at each release's known offset,
// and the patch that swaps the pair where it still stands as delivered.
#pragma once

#include <cstdint>

// The running DOS version number (major * 100 + minor). The driver sets it once, before the
// identification pass; the pass compares each recognised release with it.
extern int32_t running_version_number;

// Tries the candidates in order and stops at the first one recognised: patches it when
// unpatched, reports it when patched before. Gives whether one was recognised. IO.SYS must
// be open and not empty.
bool identify_and_patch();
