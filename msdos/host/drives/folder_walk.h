// A path opened beneath a folder, never outside it, whatever another process changes on the
// way: each component is opened from the folder before it with O_NOFOLLOW, and a symbolic
// link is read and its target walked in its place, so the kernel follows no link and no ".."
// of ours. A ".." goes back to the folder the walk came from. Where a link's target or a ".."
// leaves the start, the walk goes on outside it, opening nothing there but to look, and comes
// back in only where a folder it reaches is the start itself, by device and inode, however
// the path spells it; a walk that ends outside is refused. No magic link of /proc is ever
// followed: none is opened but as a link.
#pragma once

#include <string>

// `relative` ('/' between components, "" for the folder itself) opened beneath the folder
// open as `root`, with `flags` (O_PATH, O_DIRECTORY and the access flags; never O_CREAT).
// Gives the descriptor, or -1 and errno: EXDEV where the walk would end outside the folder,
// ELOOP after 40 links or where the last component became a link meanwhile, ENOTDIR where a
// component before the last is no folder.
int open_beneath(int root, const std::string& relative, int flags);
