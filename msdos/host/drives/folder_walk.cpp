#include "host/drives/folder_walk.h"

#include <algorithm>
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

} // namespace

int open_beneath(int root, const std::string& root_path, const std::string& relative, int flags) {
    // The folders walked into, the start first; ".." drops the last.
    std::vector<unique_fd> folders;
    folders.emplace_back(openat(root, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folders.back().is_open())
        return -1;
    std::deque<std::string> pending;
    put_in_front(relative, pending);
    int links = 0;
    while (!pending.empty()) {
        std::string component = pending.front();
        pending.pop_front();
        if (component == ".")
            continue;
        if (component == "..") {
            if (folders.size() == 1)
                return fail_with(EXDEV);
            folders.pop_back();
            continue;
        }
        int here = folders.back().get();
        unique_fd next(openat(here, component.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat st;
        if (!next.is_open() || fstat(next.get(), &st) != 0)
            return -1;
        if (S_ISLNK(st.st_mode)) {
            if (++links > link_limit)
                return fail_with(ELOOP);
            // The link that was opened, whatever the name holds by now.
            char target[PATH_MAX];
            ssize_t length = readlinkat(next.get(), "", target, sizeof target);
            if (length <= 0 || static_cast<size_t>(length) == sizeof target)
                return fail_with(ELOOP);
            std::string text(target, static_cast<size_t>(length));
            if (text[0] == '/') {
                std::string inside = root_path == "/" ? "/" : root_path + "/";
                if (text != root_path && text.compare(0, inside.size(), inside) != 0)
                    return fail_with(EXDEV);
                folders.resize(1);
                text.erase(0, std::min(text.size(), inside.size()));
            }
            put_in_front(text, pending);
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
    // The walk ends on a folder: the start, or where a ".." or a link left it.
    if ((flags & O_PATH) != 0)
        return openat(folders.back().get(), ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    return openat(folders.back().get(), ".", flags | O_DIRECTORY | O_CLOEXEC);
}
