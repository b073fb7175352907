// Which release's IO.SYS is at hand, told by the byte pair at each release's known offset,
// and the patch that swaps the pair where it still stands as delivered.
#pragma once

// Tries the candidates in order and stops at the first one recognised: patches it when
// unpatched, reports it when patched before. Gives whether one was recognised. IO.SYS must
// be open and not empty. A release other than the running one is named in a warning.
bool identify_and_patch();
