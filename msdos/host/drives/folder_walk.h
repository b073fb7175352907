// A path opened beneath a folder, never outside it, whatever another process changes on the
// way: each component is opened from the folder before it with O_NOFOLLOW, and a symbolic
// link is read and its target walked in its place, so the kernel follows no link and no ".."
// of ours. A ".." goes back to the folder the walk came from. Where a link's target or a ".."
// leaves the start, the walk goes on outside it, opening nothing there but to look, and comes
// back in only where a folder it reaches is the start itself, by device and inode, however
// the path spells it; a walk that ends outside is refused. No magic link of /proc is ever
// followed: none is opened but as a link.
//
// The folders inside the start that a walk went through are kept open for the walks after it,
// the most recently used of them, so that a run does not open the same folders again for
// every name. A kept folder is used only where the entry of its name, in the folder the walk
// stands in, is that folder still (its device and inode, as a folder and not as a link): one
// renamed, or replaced by another or by a link meanwhile, is walked afresh from there.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <sys/stat.h>

#include "host/posix_files.h"

// A folder the walk reached, open as a path (O_PATH), for as long as anyone holds it.
using walked_folder = std::shared_ptr<const unique_fd>;

class folder_walk {
  public:
    // Walks beneath the folder open as `root`.
    explicit folder_walk(unique_fd root);

    // `relative` ('/' between components, "" for the folder itself) opened beneath the root,
    // with `flags` (O_PATH, O_DIRECTORY and the access flags; never O_CREAT). Gives the
    // descriptor, or -1 and errno: EXDEV where the walk would end outside the folder, ELOOP
    // after 40 links or where the last component became a link meanwhile, ENOTDIR where a
    // component before the last is no folder.
    int open(const std::string& relative, int flags);
    // The folder that `relative` leads to, as open(relative, O_PATH | O_DIRECTORY) would give
    // it, but shared with the walk, which may keep it; nullptr and errno as open gives them.
    walked_folder folder(const std::string& relative);

  private:
    struct kept_folder {
        walked_folder fd;
        dev_t device;
        ino_t inode;
        uint64_t used; // when a walk last went through it, to forget the longest unused
    };

    // The walk that open and folder make: the folder it ends on in `ended_on` where that is
    // asked for (ending on a file then gives ENOTDIR), else the last component opened with
    // `flags`.
    int walk(const std::string& relative, int flags, walked_folder* ended_on);
    // The kept folder of `path` (from the root, as the walk spells it), which is `entry` of the
    // folder open as `parent`, if that entry is the folder still; its status in `st`.
    walked_folder kept_at(const std::string& path, int parent, const std::string& entry,
                          struct stat& st);
    walked_folder keep(const std::string& path, unique_fd folder, const struct stat& st);

    walked_folder root_;
    std::map<std::string, kept_folder> kept_;
    uint64_t walks_ = 0;
};
