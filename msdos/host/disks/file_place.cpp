#include "disks/file_place.h"

#include <climits>
#include <fcntl.h>
#include <unistd.h>

namespace disks {

// The host names the open file by the path it reached it by last, without links. That path is
// only a guess, since another program may move anything meanwhile: the folder it gives is
// taken only where the name in it is the very file that is open.
bool place_of(int fd, const struct stat& status, int& folder, std::string& name) {
    folder = -1;
    char path[PATH_MAX];
    std::string link = "/proc/self/fd/" + std::to_string(fd);
    ssize_t length = readlink(link.c_str(), path, sizeof path);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof path || path[0] != '/')
        return false;
    std::string whole(path, static_cast<size_t>(length));
    size_t slash = whole.rfind('/');
    name = whole.substr(slash + 1);
    std::string folder_path = slash == 0 ? "/" : whole.substr(0, slash);
    int opened = open(folder_path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    struct stat named;
    if (opened < 0)
        return false;
    if (name.empty() || fstatat(opened, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        named.st_dev != status.st_dev || named.st_ino != status.st_ino) {
        close(opened);
        return false;
    }
    folder = opened;
    return true;
}

} // namespace disks
