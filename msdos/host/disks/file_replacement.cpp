#include "disks/file_replacement.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "disks/file_identity.h"
#include "host/posix_files.h"

namespace disks {

namespace {

std::string failure(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// The new file's names tried, at most, before the folder is given up.
constexpr unsigned last_attempt = 100;

// A name in the folder for the new file until it is renamed, one that no file has.
std::string spare_name(const std::string& name, unsigned attempt) {
    return "." + name + "." + std::to_string(getpid()) + "-" + std::to_string(attempt) + ".new";
}

// The new file with its bytes and the identity of the old one, open as `old`, on the disk,
// locked and confirmed, open as `made_file`; its name in `made`. An unnamed file is given its
// name only then, so that a run killed before leaves nothing.
bool make_new_file(int folder, const std::string& name, int old, const struct stat& before,
                   int source, bool shared, const std::function<bool(std::string& reason)>& confirm,
                   std::string& made, unique_fd& made_file, std::string& reason) {
    int fd = openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    bool unnamed = fd >= 0;
    for (unsigned attempt = 0; fd < 0 && attempt < last_attempt; ++attempt) {
        made = spare_name(name, attempt);
        fd = openat(folder, made.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        made.clear();
        reason = failure("cannot make the new container beside the old");
        return false;
    }
    made_file = unique_fd(fd);
    bool done = lock_whole_file(fd, shared);
    if (!done)
        reason = failure("cannot lock the new container");
    done = done && copy_whole_file(source, fd);
    if (!done && reason.empty())
        reason = failure("cannot write the new container");
    std::string what;
    if (done && !give_identity(old, before, fd, what)) {
        done = false;
        reason = failure(("cannot give the new container the old one's " + what).c_str());
    }
    if (done && fsync(fd) != 0) {
        done = false;
        reason = failure("cannot sync the new container");
    }
    done = done && confirm(reason);
    if (done && unnamed) {
        std::string self = "/proc/self/fd/" + std::to_string(fd);
        for (unsigned attempt = 0;; ++attempt) {
            made = spare_name(name, attempt);
            if (linkat(AT_FDCWD, self.c_str(), folder, made.c_str(), AT_SYMLINK_FOLLOW) == 0)
                break;
            if (errno != EEXIST || attempt == last_attempt) {
                made.clear();
                done = false;
                reason = failure("cannot name the new container");
                break;
            }
        }
    }
    return done;
}

} // namespace

bool replace_file(int folder, const std::string& name, const struct stat& before, int source,
                  bool shared, const std::function<bool(std::string& reason)>& confirm,
                  replacement& replaced, std::string& reason) {
    const char* changed = "the container was changed by another program during the run";
    unique_fd old(openat(folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat now;
    if (!old.is_open() || fstat(old.get(), &now) != 0 || !same_file(now, before)) {
        reason = changed;
        return false;
    }
    std::string made;
    unique_fd made_file;
    bool done = make_new_file(folder, name, old.get(), before, source, shared, confirm, made,
                              made_file, reason);
    // Once more right before the rename, the new file made and synced: another program's change
    // is lost only where it falls between this look and the rename.
    if (done && (fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
                 !same_file(now, before))) {
        done = false;
        reason = changed;
    }
    if (done && renameat(folder, made.c_str(), folder, name.c_str()) != 0) {
        done = false;
        reason = failure("cannot put the new container in place of the old");
    }
    if (!done) {
        if (!made.empty())
            unlinkat(folder, made.c_str(), 0);
        return false;
    }
    // The rename itself is on the disk only once the folder is.
    int sync_folder = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    bool synced = sync_folder >= 0 && fsync(sync_folder) == 0;
    if (sync_folder >= 0)
        close(sync_folder);
    if (!synced) {
        reason = failure("cannot sync the folder of the new container");
        return false;
    }
    // The new file stays open, for its lock; its sync has said whether its bytes are written.
    if (fstat(made_file.get(), &replaced.status) != 0) {
        reason = failure("cannot read the status of the new container");
        return false;
    }
    replaced.file = std::move(made_file);
    return true;
}

bool spare_names_fit(int folder, const std::string& name) {
    long longest = fpathconf(folder, _PC_NAME_MAX);
    size_t limit = longest > 0 ? static_cast<size_t>(longest) : NAME_MAX;
    return spare_name(name, last_attempt).size() <= limit;
}

} // namespace disks
