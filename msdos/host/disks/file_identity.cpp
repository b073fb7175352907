#include "disks/file_identity.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace disks {

namespace {

// The ACL is an extended attribute too; setting it sets the mode's group bits from its mask.
const std::string access_acl = "system.posix_acl_access";

// The file's attributes are read through its descriptor's link in /proc, which names the open
// file itself whatever its names are now, and serves a descriptor of O_PATH too.
std::string link_of(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

// The names of the file's extended attributes; none on a file system that keeps none.
bool attribute_names(const std::string& file, std::vector<std::string>& names) {
    names.clear();
    for (;;) {
        ssize_t size = listxattr(file.c_str(), nullptr, 0);
        if (size < 0)
            return errno == ENOTSUP;
        std::vector<char> list(static_cast<size_t>(size) + 1);
        ssize_t got = listxattr(file.c_str(), list.data(), list.size() - 1);
        if (got < 0 && errno == ERANGE)
            continue; // another attribute came meanwhile
        if (got < 0)
            return false;
        for (ssize_t at = 0; at < got; at += static_cast<ssize_t>(std::strlen(&list[at])) + 1)
            names.emplace_back(&list[at]);
        return true;
    }
}

// The attribute's value; false when it has none or cannot be read.
bool attribute_value(const std::string& file, const std::string& name, std::string& value) {
    for (;;) {
        ssize_t size = getxattr(file.c_str(), name.c_str(), nullptr, 0);
        if (size < 0)
            return false;
        value.assign(static_cast<size_t>(size) + 1, '\0');
        ssize_t got = getxattr(file.c_str(), name.c_str(), value.data(), value.size() - 1);
        if (got < 0 && errno == ERANGE)
            continue;
        if (got < 0)
            return false;
        value.resize(static_cast<size_t>(got));
        return true;
    }
}

bool has(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// An attribute the new file already holds alike (a security label given at its making) is left
// as it is, rather than set again where this user may not.
bool copy_attribute(const std::string& from, int to, const std::string& name) {
    std::string value;
    std::string held;
    if (!attribute_value(from, name, value))
        return false;
    if (attribute_value(link_of(to), name, held) && held == value)
        return true;
    return fsetxattr(to, name.c_str(), value.data(), value.size(), 0) == 0;
}

} // namespace

// The owner and group come first: a change of them takes away set-id bits and file
// capabilities, which the attributes and the mode after it give back. The mode comes last: it
// sets the ACL's mask from its group bits, which are the old ACL's mask, so the ACL ends as it
// was; a set-id bit that the host drops unasked is found by the look after it.
bool give_identity(int from, const struct stat& status, int to, std::string& what) {
    what = "owner and group";
    if (fchown(to, status.st_uid, status.st_gid) != 0)
        return false;
    std::string source = link_of(from);
    std::vector<std::string> kept;
    std::vector<std::string> had;
    what = "extended attributes";
    if (!attribute_names(source, kept) || !attribute_names(link_of(to), had))
        return false;
    for (const std::string& name : had) {
        what = name == access_acl ? "ACL" : "extended attribute " + name;
        if (!has(kept, name) && fremovexattr(to, name.c_str()) != 0 && errno != ENODATA)
            return false;
    }
    for (const std::string& name : kept) {
        what = "extended attribute " + name;
        if (name != access_acl && !copy_attribute(source, to, name))
            return false;
    }
    what = "ACL";
    if (has(kept, access_acl) && !copy_attribute(source, to, access_acl))
        return false;
    what = "mode";
    struct stat given;
    if (fchmod(to, status.st_mode & 07777) != 0 || fstat(to, &given) != 0)
        return false;
    if ((given.st_mode & 07777) != (status.st_mode & 07777)) {
        errno = EPERM;
        return false;
    }
    return true;
}

} // namespace disks
