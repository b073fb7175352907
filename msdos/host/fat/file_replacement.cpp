#include "fat/file_replacement.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "host/posix_files.h"

namespace fat {

namespace {

std::string failure(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// A name in the folder for the new file until it is renamed, one that no file has.
std::string spare_name(const std::string& name, unsigned attempt) {
    return "." + name + "." + std::to_string(getpid()) + "-" + std::to_string(attempt) + ".new";
}

// The new file with its bytes, mode and owner, on the disk, locked and confirmed, open as
// `made_file`; its name in `made`. An unnamed file is given its name only then, so that a run
// killed before leaves nothing.
bool make_new_file(int folder, const std::string& name, const struct stat& before, int source,
                   bool shared, const std::function<bool(std::string& reason)>& confirm,
                   std::string& made, unique_fd& made_file, std::string& reason) {
    int fd = openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    bool unnamed = fd >= 0;
    for (unsigned attempt = 0; fd < 0 && attempt < 100; ++attempt) {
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
    // Root may give it the old file's owner; anyone else keeps their own.
    if (done && fchown(fd, before.st_uid, before.st_gid) != 0 && errno != EPERM) {
        done = false;
        reason = failure("cannot give the new container the old one's owner");
    }
    if (done && fchmod(fd, before.st_mode & 07777) != 0) {
        done = false;
        reason = failure("cannot give the new container the old one's mode");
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
            if (errno != EEXIST || attempt == 100) {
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
    struct stat now;
    if (fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || !same_file(now, before)) {
        reason = "the container was changed by another program during the run";
        return false;
    }
    std::string made;
    unique_fd made_file;
    bool done =
        make_new_file(folder, name, before, source, shared, confirm, made, made_file, reason);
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

} // namespace fat
