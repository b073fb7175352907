// Find first and find next by wildcard on a folder drive. The folder's entries are read once,
// at find first, and those with a name that 8.3 can hold and that the pattern matches are
// served one by one in the order of their DOS names, each looked up again as find_one looks
// up a whole name when its turn comes: one that has gone meanwhile, or whose attributes the
// search does not ask for, is passed over. Names 8.3 cannot hold are skipped, as DOSBox skips
// the names it cannot show. A folder below the root has "." and ".." first, as a FAT
// directory does, both with the folder's own stamp.
#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <utility>

#include "fat/directory.h"
#include "host/drives/folder_drive.h"

namespace {

bool is_dots(const std::string& entry) {
    return entry == "." || entry == "..";
}

struct candidate {
    std::string dos_name; // upper case, "NAME.EXT": the order of the search
    std::string entry;    // as the host spells it
};

class folder_search final : public file_search {
  public:
    folder_search(folder_drive& drive, parsed_name parent, uint8_t attributes, dos_error first,
                  std::vector<candidate> candidates)
        : drive_(drive), parent_(std::move(parent)), attributes_(attributes), first_(first),
          candidates_(std::move(candidates)) {}

    dos_error next(found_file& found) override {
        if (first_ != dos_ok)
            return std::exchange(first_, dos_no_more_files);
        while (next_ < candidates_.size()) {
            const candidate& c = candidates_[next_++];
            parsed_name name = parent_;
            if (!is_dots(c.entry))
                name.components.push_back(c.entry);
            if (drive_.find_one(name, attributes_, found) != dos_ok)
                continue;
            found.name = c.dos_name;
            return dos_ok;
        }
        return dos_no_more_files;
    }

  private:
    folder_drive& drive_;
    parsed_name parent_;
    uint8_t attributes_;
    dos_error first_; // what the first call gives instead of a match
    std::vector<candidate> candidates_;
    size_t next_ = 0;
};

// The entries of the host folder open as `folder` whose 8.3 form the pattern matches, in the
// order of their DOS names, each DOS name once. Takes the descriptor.
std::vector<candidate> matching_entries(unique_fd folder, bool is_root,
                                        const uint8_t (&pattern)[11]) {
    std::vector<candidate> found;
    DIR* dir = fdopendir(folder.get());
    if (dir == nullptr)
        return found;
    folder.release();
    while (const dirent* e = readdir(dir)) {
        std::string entry = e->d_name;
        uint8_t form[11];
        if ((is_dots(entry) && is_root) || !fat::entry_name_of(entry, false, form) ||
            !fat::name_matches(pattern, form))
            continue;
        found.push_back({fat::text_of_entry_name(form), entry});
    }
    closedir(dir);
    std::sort(found.begin(), found.end(), [](const candidate& a, const candidate& b) {
        return a.dos_name != b.dos_name ? a.dos_name < b.dos_name : a.entry < b.entry;
    });
    found.erase(std::unique(found.begin(), found.end(),
                            [](const candidate& a, const candidate& b) {
                                return a.dos_name == b.dos_name;
                            }),
                found.end());
    return found;
}

} // namespace

std::unique_ptr<file_search> folder_drive::search(const parsed_name& name, uint8_t attributes) {
    parsed_name parent = name;
    parent.components.pop_back();
    parent.wildcard = false;
    uint8_t pattern[11];
    host_name folder;
    dos_error first = dos_ok;
    std::vector<candidate> candidates;
    unique_fd listed;
    if (dos_error e = look_up(parent, folder); e != dos_ok)
        first = e;
    else if (!folder.exists || !folder.is_folder)
        first = dos_path_not_found;
    else if (!fat::entry_name_of(upper_case(name.components.back()), true, pattern))
        first = dos_no_more_files;
    else if (listed.reset(walk_.open(folder.relative, O_RDONLY | O_DIRECTORY)); !listed.is_open())
        first = dos_path_not_found;
    else
        candidates = matching_entries(std::move(listed), parent.components.empty(), pattern);
    if (first == dos_ok && candidates.empty())
        first = dos_no_more_files;
    return std::make_unique<folder_search>(*this, std::move(parent), attributes, first,
                                           std::move(candidates));
}
