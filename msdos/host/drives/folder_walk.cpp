#include "host/drives/folder_walk.h"

#include <cerrno>
#include <climits>
#include <deque>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "host/posix_files.h"

namespace {

constexpr int link_limit = 40; // as the kernel's own walks allow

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

} // namespace

int open_beneath(int root, const std::string& relative, int flags) {
    struct stat start;
    if (fstat(root, &start) != 0)
        return -1;
    // The folders walked into, the start first; ".." drops the last.
    std::vector<unique_fd> folders;
    folders.emplace_back(openat(root, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folders.back().is_open())
        return -1;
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
        int here = inside ? folders.back().get() : outside.get();
        if (component == "..") {
            if (inside && folders.size() > 1)
                folders.pop_back();
            else if (!stand_in(unique_fd(openat(here, "..", O_PATH | O_DIRECTORY | O_CLOEXEC))))
                return fail_with(EXDEV);
            continue;
        }
        unique_fd next(openat(here, component.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat st;
        if (!next.is_open() || fstat(next.get(), &st) != 0)
            return inside ? -1 : fail_with(EXDEV);
        if (S_ISLNK(st.st_mode)) {
            // The link that was opened, whatever the name holds by now.
            bool absolute = false;
            if (!follow(next.get(), links, pending, absolute))
                return fail_with(ELOOP);
            if (absolute && !stand_in(unique_fd(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC))))
                return fail_with(EXDEV);
            continue;
        }
        if (!inside) {
            if (!S_ISDIR(st.st_mode) || !stand_in(std::move(next)))
                return fail_with(EXDEV);
            continue;
        }
        if (pending.empty()) {
            if ((flags & O_DIRECTORY) != 0 && !S_ISDIR(st.st_mode))
                return fail_with(ENOTDIR);
            if ((flags & O_PATH) != 0)
                return next.release();
            // Through no link: an entry swapped for one since it was looked at is refused.
            return openat(here, component.c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
        }
        if (!S_ISDIR(st.st_mode))
            return fail_with(ENOTDIR);
        folders.push_back(std::move(next));
    }
    if (outside.is_open())
        return fail_with(EXDEV);
    // The walk ends on a folder: the start, or where a ".." or a link left it.
    if ((flags & O_PATH) != 0)
        return openat(folders.back().get(), ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    return openat(folders.back().get(), ".", flags | O_DIRECTORY | O_CLOEXEC);
}
