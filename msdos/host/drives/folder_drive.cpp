#include "host/drives/folder_drive.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/drives/folder_attributes.h"
#include "host/errors.h"
#include "host/host_dos.h"
#include "host/open_files/host_descriptors.h"
#include "host/posix_files.h"
#include "host/times.h"

namespace {

bool same_ignoring_case(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return upper(x) == upper(y); });
}

std::string join(const std::string& folder, const std::string& entry) {
    return folder == "/" ? folder + entry : folder + "/" + entry;
}

// The host's spelling of `component` in `folder`: the exact name when it is there, else the
// first entry in byte order that matches without regard to case; empty when none does.
std::string find_entry(const std::string& folder, const std::string& component) {
    struct stat st;
    if (lstat(join(folder, component).c_str(), &st) == 0)
        return component;
    std::string found;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return found;
    while (const dirent* e = readdir(dir)) {
        std::string entry = e->d_name;
        if (entry != "." && entry != ".." && same_ignoring_case(entry, component) &&
            (found.empty() || entry < found))
            found = entry;
    }
    closedir(dir);
    return found;
}

bool lies_inside(const std::string& root, const std::string& real) {
    if (root == "/")
        return true;
    return real == root || (real.compare(0, root.size(), root) == 0 && real[root.size()] == '/');
}

// A symbolic link is followed only when it ends at something inside the drive's root.
bool link_stays_inside(const std::string& root, const std::string& link) {
    char real[PATH_MAX];
    return realpath(link.c_str(), real) != nullptr && lies_inside(root, real);
}

} // namespace

std::shared_ptr<drive> mount_folder_drive(const std::string& root, std::string&) {
    return std::make_shared<folder_drive>(root);
}

dos_error folder_drive::existing(const parsed_name& name, host_name& found) const {
    if (dos_error e = look_up(name, found); e != dos_ok)
        return e;
    return found.exists ? dos_ok : dos_file_not_found;
}

dos_error folder_drive::look_up(const parsed_name& name, host_name& found) const {
    found = host_name{};
    found.drive = name.drive;
    const std::vector<std::string>& components = name.components;
    std::string path = root_;
    for (size_t i = 0; i < components.size(); ++i) {
        bool last = i + 1 == components.size();
        if (last && name.wildcard) {
            found.entry = components[i];
            found.path = join(path, found.entry);
            found.wildcard = true;
            return dos_ok;
        }
        std::string entry = find_entry(path, components[i]);
        if (entry.empty()) {
            if (!last)
                return dos_path_not_found;
            found.entry = upper_case(components[i]);
            found.path = join(path, found.entry);
            return dos_ok;
        }
        std::string next = join(path, entry);
        struct stat st;
        if (lstat(next.c_str(), &st) != 0)
            return dos_path_not_found;
        if (S_ISLNK(st.st_mode) && !link_stays_inside(root_, next))
            return dos_access_denied;
        if (!last && (stat(next.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)))
            return dos_path_not_found;
        path = next;
        found.entry = entry;
    }
    found.path = path;
    found.exists = true;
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
    return found.exists && is_folder(found.path) ? dos_ok : dos_path_not_found;
}

dos_error folder_drive::open(const parsed_name& name, uint8_t access,
                             std::unique_ptr<open_file>& opened) {
    host_name found;
    if (dos_error e = existing(name, found); e != dos_ok)
        return e;
    bool readable = access != open_mode::write;
    bool writable = access != open_mode::read;
    if (is_folder(found.path))
        return dos_access_denied;
    // The host user may be root, whom write permission does not stop.
    if (writable && is_read_only(found.path))
        return dos_access_denied;
    int flags = readable && writable ? O_RDWR : writable ? O_WRONLY : O_RDONLY;
    int fd = ::open(found.path.c_str(), flags | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return last_host_error();
    opened = file_on_descriptor(fd, readable, writable, name.drive);
    return dos_ok;
}

// Attributes 0 make a plain file, which has the archive bit.
dos_error folder_drive::create(const parsed_name& name, uint8_t attributes,
                               std::unique_ptr<open_file>& opened) {
    host_name found;
    if (dos_error e = look_up(name, found); e != dos_ok)
        return e;
    uint8_t old_attributes = 0;
    if (found.exists) {
        if (is_folder(found.path) || is_read_only(found.path))
            return dos_access_denied;
        if (dos_error e = read_attributes(found.path, old_attributes); e != dos_ok)
            return e;
    }
    int fd = ::open(found.path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0)
        return last_host_error();
    if (attributes == 0)
        attributes = attribute::archive;
    if ((found.exists && attributes != old_attributes) ||
        (!found.exists && attributes != attribute::archive)) {
        if (dos_error e = write_attributes(found.path, attributes); e != dos_ok) {
            close(fd);
            return e;
        }
    }
    opened = file_on_descriptor(fd, true, true, name.drive);
    return dos_ok;
}

dos_error folder_drive::remove(const parsed_name& name) {
    host_name found;
    if (dos_error e = existing(name, found); e != dos_ok)
        return e;
    if (is_folder(found.path) || is_read_only(found.path))
        return dos_access_denied;
    if (unlink(found.path.c_str()) != 0)
        return last_host_error();
    return dos_ok;
}

dos_error folder_drive::get_attributes(const parsed_name& name, uint8_t& attributes) {
    host_name found;
    if (dos_error e = existing(name, found); e != dos_ok)
        return e;
    return read_attributes(found.path, attributes);
}

dos_error folder_drive::set_attributes(const parsed_name& name, uint8_t attributes) {
    host_name found;
    if (dos_error e = existing(name, found); e != dos_ok)
        return e;
    return write_attributes(found.path, attributes);
}

dos_error folder_drive::find_first(const parsed_name& name, uint8_t attributes, found_file& found) {
    host_name entry;
    if (dos_error e = existing(name, entry); e != dos_ok)
        return e;
    struct stat st;
    if (stat(entry.path.c_str(), &st) != 0)
        return last_host_error();
    uint8_t has = 0;
    if (dos_error e = read_attributes(entry.path, has); e != dos_ok)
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
