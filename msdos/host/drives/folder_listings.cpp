#include "host/drives/folder_listings.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/names.h"
#include "host/posix_files.h"

namespace {

// A run looks names up in a few folders; more are forgotten rather than kept.
constexpr size_t folders_kept = 64;

bool same_time(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

} // namespace

const folder_listings::listing& folder_listings::listing_of(int folder, bool read_again) {
    static const listing none;
    struct stat st;
    if (fstat(folder, &st) != 0)
        return none;
    auto key = std::make_pair(st.st_dev, st.st_ino);
    auto kept = listings_.find(key);
    if (kept != listings_.end() && !read_again && same_time(kept->second.modified, st.st_mtim) &&
        same_time(kept->second.changed, st.st_ctim))
        return kept->second;
    if (kept == listings_.end() && listings_.size() >= folders_kept)
        listings_.clear();
    listing& l = listings_[key];
    l = listing{st.st_mtim, st.st_ctim, {}};
    int fd = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = fd < 0 ? nullptr : fdopendir(fd);
    if (dir == nullptr) {
        if (fd >= 0)
            close(fd);
        listings_.erase(key);
        return none;
    }
    while (const dirent* e = readdir(dir)) {
        std::string entry = e->d_name;
        if (entry == "." || entry == "..")
            continue;
        auto [at, added] = l.first.emplace(upper_case(entry), entry);
        if (!added && entry < at->second)
            at->second = entry;
    }
    closedir(dir);
    return l;
}

std::string folder_listings::entry_matching(int folder, const std::string& component) {
    std::string key = upper_case(component);
    // A listing read in the same tick of the clock as a change to the folder does not know
    // of it: an entry that has gone since is looked for once more in a fresh one.
    for (bool read_again : {false, true}) {
        const listing& l = listing_of(folder, read_again);
        auto found = l.first.find(key);
        if (found == l.first.end())
            return "";
        if (has_entry(folder, found->second))
            return found->second;
    }
    return "";
}
