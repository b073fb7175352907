// The searches by wildcard that find first began and find next goes on with. MS-DOS keeps
// where a search stands in the first 21 bytes of the transfer area, which are the program's to
// keep and not to read. Here the searches themselves are the host's, the latest few of them,
// and those bytes name one: its slot and a tag that tells a reused slot, or bytes the program
// changed, from the search that find first began.
#pragma once

#include <cstdint>
#include <memory>

#include "host/drives/drive.h"

class search_table {
  public:
    // Keeps `search` and names it in the transfer area `area`.
    void keep(char* area, std::unique_ptr<file_search> search);
    // The search that `area` names; nullptr when it names none that is still kept.
    file_search* of(const char* area);
    void reset();

  private:
    static constexpr int slots = 16;
    struct kept_search {
        std::unique_ptr<file_search> search;
        uint32_t tag = 0;
    };
    kept_search kept_[slots];
    uint32_t last_tag_ = 0;
};
