// Names of a folder drive resolved from the root's descriptor, one component at a time: each
// folder on the way and the entry itself are opened beneath the root (folder_walk.h), so a
// component swapped for a link out of the drive meanwhile is refused where it is met, never
// followed.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "host/drives/folder_drive.h"
#include "host/errors.h"

namespace {

std::string join(const std::string& folder, const std::string& entry) {
    return folder.empty() ? entry : folder + "/" + entry;
}

std::string lower_case(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool is_link(int folder, const std::string& entry) {
    struct stat st;
    return fstatat(folder, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

// Why `entry` of `folder`, which is there, could not be opened beneath the root: a link that
// leaves the drive or leads nowhere is refused (5); a file where a folder must be, or an entry
// gone meanwhile, is no path (3).
dos_error refusal_of(int error, int folder, const std::string& entry) {
    if (error == EXDEV || error == ELOOP || (error == ENOENT && is_link(folder, entry)))
        return dos_access_denied;
    if (error == ENOENT || error == ENOTDIR)
        return dos_path_not_found;
    return dos_error_from_errno(error);
}

} // namespace

std::unique_ptr<folder_drive> folder_drive::mount(const std::string& root, std::string& reason) {
    unique_fd fd(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!fd.is_open()) {
        reason = std::string("cannot open the folder: ") + std::strerror(errno);
        return nullptr;
    }
    return std::unique_ptr<folder_drive>(new folder_drive(std::move(fd), root));
}

std::string folder_drive::find_entry(int folder, const std::string& component) const {
    // Names are mostly spelt as given, or in one case throughout: a stat each, before the
    // folder is read.
    std::string upper = upper_case(component);
    std::string lower = lower_case(component);
    if (has_entry(folder, component))
        return component;
    if (upper != component && has_entry(folder, upper))
        return upper;
    if (lower != component && has_entry(folder, lower))
        return lower;
    return listings_.entry_matching(folder, component);
}

dos_error folder_drive::look_up(const parsed_name& name, host_name& found) const {
    found = host_name{};
    found.drive = name.drive;
    walked_folder folder = walk_.folder("");
    if (folder == nullptr)
        return last_host_error();
    std::string relative;
    const std::vector<std::string>& components = name.components;
    for (size_t i = 0; i < components.size(); ++i) {
        bool last = i + 1 == components.size();
        std::string entry = last && name.wildcard ? "" : find_entry(folder->get(), components[i]);
        if (last) {
            found.entry = name.wildcard   ? components[i]
                          : entry.empty() ? upper_case(components[i])
                                          : entry;
            found.relative = join(relative, found.entry);
            found.wildcard = name.wildcard;
            break;
        }
        if (entry.empty())
            return dos_path_not_found;
        std::string next = join(relative, entry);
        walked_folder inner = walk_.folder(next);
        if (inner == nullptr)
            return refusal_of(errno, folder->get(), entry);
        folder = std::move(inner);
        relative = next;
    }
    found.path =
        found.relative.empty() ? path_ : (path_ == "/" ? "" : path_) + "/" + found.relative;
    if (components.empty()) {
        found.exists = fstat(folder->get(), &found.status) == 0;
        if (!found.exists)
            return last_host_error();
        found.is_folder = true;
    } else if (!name.wildcard) {
        struct stat& st = found.status;
        bool there = fstatat(folder->get(), found.entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
        if (there && S_ISLNK(st.st_mode)) {
            // Followed as far as it stays inside the drive.
            found.through_link = true;
            unique_fd target(walk_.open(found.relative, O_PATH));
            if (!target.is_open()) {
                dos_error e = refusal_of(errno, folder->get(), found.entry);
                if (e != dos_path_not_found)
                    return e;
                there = false; // gone meanwhile
            } else if (fstat(target.get(), &st) != 0) {
                return last_host_error();
            }
        }
        found.exists = there;
        found.is_folder = there && S_ISDIR(st.st_mode);
    }
    found.folder = std::move(folder);
    return dos_ok;
}
