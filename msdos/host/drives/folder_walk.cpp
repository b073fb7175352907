#include "host/drives/folder_walk.h"

#include <cerrno>
#include <climits>
#include <deque>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int link_limit = 40; // as the kernel's own walks allow
// A run walks few folders; a hostile tree may have many, of which the rest are closed.
constexpr size_t folders_kept = 32;

// The components of `path` in front of those still to walk.
void put_in_front(const std::string& path, std::deque<std::string>& pending) {
    std::vector<std::string> components;
    for (size_t at = 0; at <= path.size();) {
        size_t end = path.find('/', at);
        if (end == std::string::npos)
            end = path.size();
        if (end > at)
            components.push_back(path.substr(at, end - at));
        at = end + 1;
    }
    pending.insert(pending.begin(), components.begin(), components.end());
}

int fail_with(int error) {
    errno = error;
    return -1;
}

bool same_folder(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string join(const std::string& folder, const std::string& entry) {
    return folder.empty() ? entry : folder + "/" + entry;
}

// The target of the link open as `link`, in front of the components still to walk; false
// when it cannot be read.
bool follow(int link, int& links, std::deque<std::string>& pending, bool& absolute) {
    if (++links > link_limit)
        return false;
    char target[PATH_MAX];
    ssize_t length = readlinkat(link, "", target, sizeof target);
    if (length <= 0 || static_cast<size_t>(length) == sizeof target)
        return false;
    std::string text(target, static_cast<size_t>(length));
    absolute = text[0] == '/';
    put_in_front(text, pending);
    return true;
}

// A folder inside the start that the walk stands in or came through, and its path from the
// start as the walk spells it.
struct step {
    walked_folder fd;
    std::string path;
};

} // namespace

folder_walk::folder_walk(unique_fd root) : root_(std::make_shared<unique_fd>(std::move(root))) {}

int folder_walk::open(const std::string& relative, int flags) {
    return walk(relative, flags, nullptr);
}

walked_folder folder_walk::folder(const std::string& relative) {
    walked_folder ended_on;
    if (walk(relative, O_PATH | O_DIRECTORY, &ended_on) < 0)
        return nullptr;
    return ended_on;
}

walked_folder folder_walk::kept_at(const std::string& path, int parent, const std::string& entry,
                                   struct stat& st) {
    auto kept = kept_.find(path);
    if (kept == kept_.end())
        return nullptr;
    if (fstatat(parent, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) ||
        st.st_dev != kept->second.device || st.st_ino != kept->second.inode) {
        kept_.erase(kept);
        return nullptr;
    }
    kept->second.used = walks_;
    return kept->second.fd;
}

walked_folder folder_walk::keep(const std::string& path, unique_fd folder, const struct stat& st) {
    walked_folder shared = std::make_shared<unique_fd>(std::move(folder));
    if (kept_.size() >= folders_kept) {
        auto oldest = kept_.begin();
        for (auto it = kept_.begin(); it != kept_.end(); ++it)
            if (it->second.used < oldest->second.used)
                oldest = it;
        kept_.erase(oldest);
    }
    kept_[path] = kept_folder{shared, st.st_dev, st.st_ino, walks_};
    return shared;
}

int folder_walk::walk(const std::string& relative, int flags, walked_folder* ended_on) {
    ++walks_;
    struct stat start;
    if (fstat(root_->get(), &start) != 0)
        return -1;
    // The folders walked into, the start first; ".." drops the last.
    std::vector<step> folders{{root_, ""}};
    // Where the walk stands while it is outside the start: a folder it only looks in.
    unique_fd outside;
    // The walk stands in `folder`, outside the start unless it is the start; false when it
    // could not be opened.
    auto stand_in = [&](unique_fd folder) {
        struct stat st;
        if (!folder.is_open() || fstat(folder.get(), &st) != 0)
            return false;
        if (same_folder(st, start)) {
            folders.resize(1);
            outside.reset();
        } else {
            outside = std::move(folder);
        }
        return true;
    };
    std::deque<std::string> pending;
    put_in_front(relative, pending);
    int links = 0;
    while (!pending.empty()) {
        std::string component = pending.front();
        pending.pop_front();
        if (component == ".")
            continue;
        bool inside = !outside.is_open();
        int here = inside ? folders.back().fd->get() : outside.get();
        if (component == "..") {
            if (inside && folders.size() > 1)
                folders.pop_back();
            else if (!stand_in(unique_fd(openat(here, "..", O_PATH | O_DIRECTORY | O_CLOEXEC))))
                return fail_with(EXDEV);
            continue;
        }
        std::string path = inside ? join(folders.back().path, component) : "";
        struct stat st;
        walked_folder kept = inside ? kept_at(path, here, component, st) : nullptr;
        unique_fd next;
        if (kept == nullptr) {
            next.reset(openat(here, component.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
            if (!next.is_open() || fstat(next.get(), &st) != 0)
                return inside ? -1 : fail_with(EXDEV);
        }
        if (S_ISLNK(st.st_mode)) {
            // The link that was opened, whatever the name holds by now.
            bool absolute = false;
            if (!follow(next.get(), links, pending, absolute))
                return fail_with(ELOOP);
            if (absolute && !stand_in(unique_fd(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC))))
                return fail_with(EXDEV);
            continue;
        }
        if (!inside) {
            if (!S_ISDIR(st.st_mode) || !stand_in(std::move(next)))
                return fail_with(EXDEV);
            continue;
        }
        bool last = pending.empty();
        if (last && ended_on == nullptr) {
            if ((flags & O_DIRECTORY) != 0 && !S_ISDIR(st.st_mode))
                return fail_with(ENOTDIR);
            if ((flags & O_PATH) != 0)
                return kept != nullptr ? fcntl(kept->get(), F_DUPFD_CLOEXEC, 0) : next.release();
            // Through no link: an entry swapped for one since it was looked at is refused.
            return openat(here, component.c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
        }
        if (!S_ISDIR(st.st_mode))
            return fail_with(ENOTDIR);
        folders.push_back({kept != nullptr ? kept : keep(path, std::move(next), st), path});
    }
    if (outside.is_open())
        return fail_with(EXDEV);
    // The walk ends on a folder: the start, or where a ".." or a link left it.
    if (ended_on != nullptr) {
        *ended_on = folders.back().fd;
        return 0;
    }
    if ((flags & O_PATH) != 0)
        return openat(folders.back().fd->get(), ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    return openat(folders.back().fd->get(), ".", flags | O_DIRECTORY | O_CLOEXEC);
}
