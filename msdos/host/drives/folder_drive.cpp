#include "host/drives/folder_drive.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/drives/folder_attributes.h"
#include "host/errors.h"
#include "host/open_files/host_descriptors.h"
#include "host/open_files/host_file.h"
#include "host/times.h"

namespace {

// A link that would leave the drive is refused as it is met.
dos_error beneath_error() {
    return errno == EXDEV || errno == ELOOP ? dos_access_denied : last_host_error();
}

} // namespace

std::shared_ptr<drive> mount_folder_drive(const std::string& root, std::string& reason) {
    return folder_drive::mount(root, reason);
}

dos_error folder_drive::existing(const parsed_name& name, host_name& found) const {
    if (dos_error e = look_up(name, found); e != dos_ok)
        return e;
    return found.exists ? dos_ok : dos_file_not_found;
}

dos_error folder_drive::open_entry(const host_name& found, int flags, unique_fd& fd,
                                   struct stat& st) const {
    // Its kind first, since opening a FIFO waits for a writer and opening a device acts on it.
    st = found.status;
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
        return dos_access_denied;
    int how = (S_ISDIR(st.st_mode) ? O_RDONLY | O_DIRECTORY : flags) | O_NONBLOCK | O_NOCTTY;
    // Without waiting, should another process put a FIFO in its place meanwhile; what was put
    // there is told by its identity. Through no link but one the look-up followed.
    if (found.through_link || found.entry.empty())
        fd.reset(walk_.open(found.relative, how));
    else
        fd.reset(openat(found.folder->get(), found.entry.c_str(), how | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.is_open())
        return beneath_error();
    struct stat opened;
    if (fstat(fd.get(), &opened) != 0)
        return last_host_error();
    if (opened.st_dev != st.st_dev || opened.st_ino != st.st_ino) {
        fd.reset();
        return dos_access_denied;
    }
    int status = fcntl(fd.get(), F_GETFL);
    if (status < 0 || fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK) != 0)
        return last_host_error();
    st = opened;
    return dos_ok;
}

dos_error folder_drive::open_to_use(const host_name& found, int flags, unique_fd& fd,
                                    struct stat& st) const {
    if (dos_error e = open_entry(found, flags, fd, st); e != dos_ok)
        return e;
    if (keeps_a_drive(host_file_identity(st))) {
        fd.reset();
        return dos_access_denied;
    }
    return dos_ok;
}

dos_error folder_drive::check_parent(const parsed_name& name) {
    if (name.components.size() < 2)
        return dos_ok;
    parsed_name parent = name;
    parent.components.pop_back();
    parent.wildcard = false;
    host_name found;
    if (dos_error e = look_up(parent, found); e != dos_ok)
        return e;
    return found.exists && found.is_folder ? dos_ok : dos_path_not_found;
}

dos_error folder_drive::open(const parsed_name& name, uint8_t access,
                             std::unique_ptr<open_file>& opened) {
    host_name found;
    if (dos_error e = existing(name, found); e != dos_ok)
        return e;
    bool readable = access != open_mode::write;
    bool writable = access != open_mode::read;
    int flags = readable && writable ? O_RDWR : writable ? O_WRONLY : O_RDONLY;
    unique_fd fd;
    struct stat st;
    if (dos_error e = open_to_use(found, flags, fd, st); e != dos_ok)
        return e;
    // The host user may be root, whom write permission does not stop.
    if (S_ISDIR(st.st_mode) || (writable && is_read_only(fd.get())))
        return dos_access_denied;
    opened = file_of_folder_drive(fd.release(), readable, writable, name.drive);
    return dos_ok;
}

// Attributes 0 make a plain file, which has the archive bit. A new file is made in its folder
// by that folder's descriptor, and never through a link: should an entry of that name appear
// meanwhile, the name is looked up again.
dos_error folder_drive::create(const parsed_name& name, uint8_t attributes,
                               std::unique_ptr<open_file>& opened) {
    if (attributes == 0)
        attributes = attribute::archive;
    for (int tries = 0; tries < 3; ++tries) {
        bool again = false;
        dos_error e = create_once(name, attributes, false, opened, again);
        if (!again)
            return e;
    }
    return dos_access_denied;
}

// The entry is made with O_EXCL: a file that another program made meanwhile is the name taken.
dos_error folder_drive::create_new(const parsed_name& name, uint8_t attributes,
                                   std::unique_ptr<open_file>& opened) {
    if (attributes == 0)
        attributes = attribute::archive;
    bool again = false;
    dos_error e = create_once(name, attributes, true, opened, again);
    return again ? dos_file_exists : e;
}

dos_error folder_drive::create_once(const parsed_name& name, uint8_t attributes, bool only_new,
                                    std::unique_ptr<open_file>& opened, bool& again) {
    host_name found;
    if (dos_error e = look_up(name, found); e != dos_ok)
        return e;
    if (found.exists && only_new)
        return dos_file_exists;
    unique_fd fd;
    unique_fd created_in;
    uint8_t old_attributes = attribute::archive;
    if (found.exists) {
        struct stat st;
        if (dos_error e = open_to_use(found, O_RDWR, fd, st); e != dos_ok)
            return e;
        if (S_ISDIR(st.st_mode))
            return dos_access_denied;
        if (dos_error e = read_attributes(fd.get(), old_attributes); e != dos_ok)
            return e;
        if ((old_attributes & attribute::read_only) != 0)
            return dos_access_denied;
        if (ftruncate(fd.get(), 0) != 0)
            return last_host_error();
    } else {
        // The folder, whose new entry is made to last when the file is closed.
        created_in.reset(openat(found.folder->get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!created_in.is_open())
            return last_host_error();
        fd.reset(openat(found.folder->get(), found.entry.c_str(),
                        O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666));
        if (!fd.is_open()) {
            again = errno == EEXIST;
            return last_host_error();
        }
    }
    if (attributes != old_attributes) {
        if (dos_error e = write_attributes(fd.get(), attributes); e != dos_ok)
            return e;
    }
    opened = file_of_folder_drive(fd.release(), true, true, name.drive, created_in.release());
    return dos_ok;
}

// The entry goes from its folder by that folder's descriptor: a link is removed as a link.
dos_error folder_drive::remove(const parsed_name& name) {
    host_name found;
    if (dos_error e = existing(name, found); e != dos_ok)
        return e;
    unique_fd fd;
    struct stat st;
    if (dos_error e = open_to_use(found, O_RDONLY, fd, st); e != dos_ok)
        return e;
    if (S_ISDIR(st.st_mode) || is_read_only(fd.get()))
        return dos_access_denied;
    if (unlinkat(found.folder->get(), found.entry.c_str(), 0) != 0)
        return last_host_error();
    return dos_ok;
}

dos_error folder_drive::get_attributes(const parsed_name& name, uint8_t& attributes) {
    host_name found;
    if (dos_error e = existing(name, found); e != dos_ok)
        return e;
    unique_fd fd;
    struct stat st;
    if (dos_error e = open_entry(found, O_RDONLY, fd, st); e != dos_ok)
        return e;
    return read_attributes(fd.get(), attributes);
}

dos_error folder_drive::set_attributes(const parsed_name& name, uint8_t attributes) {
    host_name found;
    if (dos_error e = existing(name, found); e != dos_ok)
        return e;
    unique_fd fd;
    struct stat st;
    if (dos_error e = open_to_use(found, O_RDONLY, fd, st); e != dos_ok)
        return e;
    return write_attributes(fd.get(), attributes);
}

// What a handle on the file would hold, from the status that the look-up took.
dos_error folder_drive::identity(const parsed_name& name, file_identity& file) {
    host_name found;
    if (dos_error e = existing(name, found); e != dos_ok)
        return e;
    bool is_a_file = S_ISREG(found.status.st_mode) || S_ISDIR(found.status.st_mode);
    file = is_a_file ? host_file_identity(found.status) : file_identity{};
    return dos_ok;
}

dos_error folder_drive::find_one(const parsed_name& name, uint8_t attributes, found_file& found) {
    host_name entry;
    if (dos_error e = existing(name, entry); e != dos_ok)
        return e;
    unique_fd fd;
    struct stat st;
    if (dos_error e = open_entry(entry, O_RDONLY, fd, st); e != dos_ok)
        return e;
    uint8_t has = 0;
    if (dos_error e = read_attributes(fd.get(), has); e != dos_ok)
        return e;
    uint8_t special = has & (attribute::hidden | attribute::system | attribute::directory);
    if ((special & ~attributes) != 0)
        return dos_file_not_found;
    found.name = upper_case(entry.entry.substr(0, 12));
    found.attributes = has;
    found.stamp = stamp_from_host_time(st.st_mtime);
    found.size = S_ISDIR(st.st_mode)       ? 0
                 : st.st_size > 0xFFFFFFFF ? 0xFFFFFFFF
                                           : static_cast<uint32_t>(st.st_size);
    return dos_ok;
}
