#include "disks/replacement_check.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "disks/file_identity.h"
#include "disks/file_replacement.h"
#include "host/posix_files.h"

namespace disks {

namespace {

bool has_capability(unsigned capability) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    return syscall(SYS_capget, &header, data) == 0 &&
           (data[capability / 32].effective & (1u << (capability % 32))) != 0;
}

// In a sticky folder only the owner of the file or of the folder may rename over the file.
bool sticky_bars(int folder, const struct stat& status) {
    struct stat st;
    uid_t self = geteuid();
    return fstat(folder, &st) == 0 && (st.st_mode & S_ISVTX) != 0 && st.st_uid != self &&
           status.st_uid != self && !has_capability(CAP_FOWNER);
}

// Whether the owner, group, attributes and ACL can be given, this user's rights and the file
// system's own answer alike, is only known by trying: on a new file without a name, which
// nothing else sees and which goes when it is closed. Where the file system makes no such file
// the replacement itself finds out, before the rename.
bool identity_given(int folder, int fd, const struct stat& status, std::string& why) {
    unique_fd trial(openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    std::string what;
    if (!trial.is_open() || give_identity(fd, status, trial.get(), what))
        return true;
    why = "a new file beside the container cannot be given its " + what + " (" +
          std::strerror(errno) + ")";
    return false;
}

} // namespace

bool replaceable(int folder, const std::string& name, int fd, const struct stat& status,
                 std::string& why) {
    // A new file under one name would leave the old bytes under the others.
    if (status.st_nlink > 1) {
        why = "the container has " + std::to_string(status.st_nlink) + " names";
        return false;
    }
    if (faccessat(folder, ".", W_OK, AT_EACCESS) != 0) {
        why = "the container's folder takes no new file";
        return false;
    }
    if (!spare_names_fit(folder, name)) {
        why = "the container's name is too long for the name of a new file beside it";
        return false;
    }
    if (sticky_bars(folder, status)) {
        why = "the container's folder is sticky, and neither the container nor the folder is this "
              "user's";
        return false;
    }
    return identity_given(folder, fd, status, why);
}

} // namespace disks
