/*
 * Builds a scenario's drives as folders on the host and reads them back as a sorted list of files.
 * lay_out_drives creates folders, files and links first and then stamps times and attributes;
 * read_drives walks the same folders afterwards. Both find a drive's place through drive_folder,
 * and both pass over drives whose kind is not a folder. DOS attributes live partly in an extended
 * attribute and partly in the host's write permission, which set_host_attributes and
 * host_attributes keep in step.
 */
#include "drives.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <utime.h>

namespace fs = std::filesystem;

namespace {

const char attribute_name[] = "user.DOSATTRIB";

// Splits "A:IO.SYS" into drive and path; a path without prefix is on `current`.
std::pair<char, std::string> split_drive(const std::string& path, char current) {
    // The drive letter is taken as written, without a change of case.
    if (path.size() >= 2 && path[1] == ':')
        return {path[0], path.substr(2)};
    return {current, path};
}

} // namespace

// A disk image is mostly zeros: its runs of zeros are left as holes, which read back as zeros
// and cost a 64 MiB FAT32 image, written afresh before every run of a sweep, next to nothing.
void write_bytes(const fs::path& p, const std::string& bytes) {
    constexpr size_t block = 64 * 1024;
    {
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        for (size_t at = 0; at < bytes.size() && out; at += block) {
            size_t n = std::min(block, bytes.size() - at);
            const char* from = bytes.data() + at;
            // With 150000 bytes the blocks start at 0, 65536 and 131072, the last holding 18928
            // bytes; each is skipped or written whole.
            if (std::all_of(from, from + n, [](char c) { return c == 0; }))
                out.seekp(static_cast<std::streamoff>(at + n));
            else
                out.write(from, static_cast<std::streamsize>(n));
        }
        if (!out)
            throw std::runtime_error("cannot write " + p.string());
    }
    // Seeking alone does not lengthen a file, so a hole at the end needs this to reach full size.
    // The stream's scope has ended by now, so no buffered bytes arrive later.
    fs::resize_file(p, bytes.size());
}

std::string read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::string bytes;
    char chunk[64 * 1024];
    // A short last chunk makes read fail yet leaves its length in gcount, so it is still appended.
    // A file that can't be opened gives an empty string.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0)
        bytes.append(chunk, static_cast<size_t>(in.gcount()));
    return bytes;
}

int64_t base_time() {
    return 1717243200; // 1 June 2024, 12:00 UTC
}

fs::path drive_folder(const fs::path& scratch, char drive) {
    return scratch / std::string(1, drive);
}

// With D placed on "A:SUB", D's folder is SUB inside A's. The host drive goes to the two-argument
// overload, so its own placement, if it has one, is not followed.
fs::path drive_folder(const scenario& s, const fs::path& scratch, char drive) {
    for (const auto& [letter, place] : s.folder_on)
        if (letter == drive) {
            auto [on, path] = split_drive(place, s.current_drive);
            return drive_folder(scratch, on) / path;
        }
    return drive_folder(scratch, drive);
}

uint8_t host_attributes(const fs::path& p) {
    struct stat st;
    if (stat(p.c_str(), &st) != 0)
        throw std::runtime_error("cannot stat " + p.string());
    bool folder = S_ISDIR(st.st_mode);
    uint8_t attributes = folder ? 0x10 : 0x20;
    char text[16] = {};
    // One byte is held back so that the text stays NUL-terminated. A missing or overlong attribute
    // gives -1, and the default of 10h or 20h stands.
    ssize_t n = getxattr(p.c_str(), attribute_name, text, sizeof text - 1);
    if (n > 0)
        attributes = static_cast<uint8_t>(std::strtoul(text, nullptr, 16));
    if ((st.st_mode & S_IWUSR) == 0)
        attributes |= 0x01;
    if (folder)
        attributes |= 0x10;
    return attributes;
}

void set_host_attributes(const fs::path& p, uint8_t attributes) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", attributes);
    // Must come before the chmod: writing a user attribute needs write permission on the file.
    if (setxattr(p.c_str(), attribute_name, text, std::char_traits<char>::length(text), 0) != 0)
        throw std::runtime_error("cannot set the attributes of " + p.string());
    struct stat st;
    stat(p.c_str(), &st);
    mode_t mode = st.st_mode & 07777;
    // Read-only takes the write bits from everyone, while clearing it gives write back to the
    // owner alone: 21h turns mode 0644 into 0444.
    mode = (attributes & 0x01) ? (mode & ~0222) : (mode | S_IWUSR);
    chmod(p.c_str(), mode);
}

void lay_out_drives(const scenario& s, const fs::path& scratch) {
    for (char drive : s.drives)
        if (kind_of_drive(s, drive) == drive_kind::folder)
            fs::create_directories(drive_folder(s, scratch, drive));
    if (kind_of_drive(s, s.current_drive) == drive_kind::folder)
        fs::create_directories(drive_folder(s, scratch, s.current_drive) / s.current_directory);
    // Read-only and time stamps go on last, once every file below a folder is written; a link
    // has them from the file it leads to.
    for (const drive_file& f : s.before) {
        auto [drive, path] = split_drive(f.path, s.current_drive);
        if (kind_of_drive(s, drive) != drive_kind::folder)
            continue;
        fs::path p = drive_folder(s, scratch, drive) / path;
        fs::create_directories(p.parent_path());
        // The target of a hard link must already exist, so it has to stand earlier in `before`; a
        // symbolic link's target is stored as given and need not.
        if (f.hard_link)
            fs::create_hard_link(drive_folder(s, scratch, drive) / f.link_to, p);
        else if (!f.link_to.empty())
            fs::create_symlink(f.link_to, p);
        else if (f.folder)
            fs::create_directories(p);
        else
            write_bytes(p, f.bytes);
    }
    // Backwards, so that a folder listed before its contents is stamped and made read-only after
    // them.
    for (auto it = s.before.rbegin(); it != s.before.rend(); ++it) {
        auto [drive, path] = split_drive(it->path, s.current_drive);
        if (!it->link_to.empty() || kind_of_drive(s, drive) != drive_kind::folder)
            continue;
        fs::path p = drive_folder(s, scratch, drive) / path;
        time_t when = static_cast<time_t>(base_time() + it->modified);
        struct utimbuf times {
            when, when
        };
        utime(p.c_str(), &times);
        uint8_t plain = it->folder ? 0x10 : 0x20;
        // Plain attributes are left unwritten, since host_attributes gives the same value by
        // default; a file with 0 differs from 20h and is written.
        if ((it->attributes | (it->folder ? 0x10 : 0)) != plain)
            set_host_attributes(p, it->attributes | (it->folder ? 0x10 : 0));
    }
}

std::vector<drive_file> read_drives(const scenario& s, const fs::path& scratch) {
    std::vector<drive_file> files;
    for (char drive : s.drives) {
        // A drive placed inside another drive's folder is passed over, as its files belong to that
        // folder's tree.
        if (drive_folder(s, scratch, drive) != drive_folder(scratch, drive) ||
            kind_of_drive(s, drive) != drive_kind::folder)
            continue;
        fs::path root = drive_folder(scratch, drive);
        std::string prefix = drive == s.current_drive ? "" : std::string(1, drive) + ":";
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) {
            drive_file f;
            f.path = prefix + e.path().lexically_relative(root).generic_string();
            // Asked first because is_directory would follow the link; a link is listed with its
            // target only, without attributes or bytes.
            if (e.is_symlink()) {
                f.link_to = fs::read_symlink(e.path()).generic_string();
                files.push_back(std::move(f));
                continue;
            }
            f.folder = e.is_directory();
            f.attributes = host_attributes(e.path());
            if (!f.folder)
                f.bytes = read_bytes(e.path());
            files.push_back(std::move(f));
        }
    }
    // Directory iteration has no set order, so sorting makes results comparable.
    std::sort(files.begin(), files.end(),
              [](const drive_file& a, const drive_file& b) { return a.path < b.path; });
    return files;
}
