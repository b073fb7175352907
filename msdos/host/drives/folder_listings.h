// The entries of host folders as a look-up without regard to case needs them: read once, and
// kept while the folder is unchanged, so that names missing from a large folder cost one scan
// of it per run rather than one per name.
#pragma once

#include <ctime>
#include <map>
#include <string>
#include <sys/types.h>
#include <unordered_map>
#include <utility>

class folder_listings {
  public:
    // The first entry in byte order of the folder open as `folder` that is `component`
    // without regard to case; empty when none is.
    std::string entry_matching(int folder, const std::string& component);

  private:
    struct listing {
        timespec modified{};
        timespec changed{};
        // Each entry's name in upper case, and the first entry in byte order that has it.
        std::unordered_map<std::string, std::string> first;
    };

    // The folder's listing, read again when the folder changed since.
    const listing& listing_of(int folder, bool read_again);

    std::map<std::pair<dev_t, ino_t>, listing> listings_;
};
