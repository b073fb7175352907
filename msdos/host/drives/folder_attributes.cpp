#include "host/drives/folder_attributes.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <sys/xattr.h>

#include "dos_calls.h"
#include "host/errors.h"

namespace {

const char attribute_name[] = "user.DOSATTRIB";

// Samba may follow the text with a binary record, so only the leading "0x" and hexadecimal
// digits count.
bool stored_attributes(int fd, uint8_t& attributes) {
    char text[256];
    ssize_t n = fgetxattr(fd, attribute_name, text, sizeof text);
    if (n < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X'))
        return false;
    unsigned value = 0;
    ssize_t i = 2;
    for (; i < n; ++i) {
        char c = text[i];
        int digit = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
        if (digit < 0)
            break;
        value = (value << 4 | static_cast<unsigned>(digit)) & 0xFFFF;
    }
    if (i == 2)
        return false;
    attributes = static_cast<uint8_t>(value);
    return true;
}

dos_error store_attributes(int fd, uint8_t attributes) {
    char text[8];
    int length = std::snprintf(text, sizeof text, "0x%x", attributes);
    if (fsetxattr(fd, attribute_name, text, static_cast<size_t>(length), 0) != 0 &&
        errno != ENOTSUP)
        return last_host_error();
    return dos_ok;
}

dos_error mirror_read_only(int fd, const struct stat& st, bool read_only) {
    mode_t mode = st.st_mode & 07777;
    mode = read_only ? mode & ~mode_t{0222} : mode | S_IWUSR;
    if (mode != (st.st_mode & 07777) && fchmod(fd, mode) != 0)
        return last_host_error();
    return dos_ok;
}

} // namespace

dos_error read_attributes(int fd, uint8_t& attributes) {
    struct stat st;
    if (fstat(fd, &st) != 0)
        return last_host_error();
    bool folder = S_ISDIR(st.st_mode);
    uint8_t stored = 0;
    // Samba's NT attributes, and any other bits MS-DOS does not define, are not kept.
    if (stored_attributes(fd, stored))
        attributes = stored & attribute::settable;
    else
        attributes = folder ? 0 : attribute::archive;
    if ((st.st_mode & S_IWUSR) == 0)
        attributes |= attribute::read_only;
    if (folder)
        attributes |= attribute::directory;
    return dos_ok;
}

dos_error write_attributes(int fd, uint8_t attributes) {
    struct stat st;
    if (fstat(fd, &st) != 0)
        return last_host_error();
    uint8_t stored = attributes & attribute::settable;
    if (S_ISDIR(st.st_mode))
        stored |= attribute::directory;
    bool read_only = (stored & attribute::read_only) != 0;
    // A user who is not root may set an extended attribute only on a file it may write, so
    // the write permission is taken away last and given back first.
    if (!read_only) {
        if (dos_error e = mirror_read_only(fd, st, false); e != dos_ok)
            return e;
    }
    if (dos_error e = store_attributes(fd, stored); e != dos_ok)
        return e;
    return read_only ? mirror_read_only(fd, st, true) : dos_ok;
}

bool is_read_only(int fd) {
    uint8_t attributes = 0;
    return read_attributes(fd, attributes) != dos_ok || (attributes & attribute::read_only) != 0;
}
