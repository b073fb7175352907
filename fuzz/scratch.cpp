/*
 * Gives each fuzz run empty drives to work on, moves file images to and from the host, and stops
 * the process when a check or the machinery fails. The scratch root is made once and cached in
 * made_root; every drive path is built from it, so asking for a path may be what creates it. A run
 * starts with fresh_drives, which empties the root and resets the shared host settings, and files
 * are laid only after that. Failures do not return to the caller: give_up reports errno, the fail
 * functions report two values, and both abort.
 */
#include "scratch.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "host/host_dos.h"
#include "host/posix_files.h"

namespace fs = std::filesystem;

namespace {

// Empty until scratch_root has made the folder; remove_scratch takes empty to mean that there is
// nothing to remove.
std::string made_root;

// What runs for every input keeps to POSIX calls. std::filesystem allocates inside
// libstdc++, which has no frame pointers: AddressSanitizer's fast unwinder then takes stray
// words for return addresses, and each allocation adds a stack of its own to the sanitizer's
// stack depot, which grows for as long as the fuzzer runs.

// The names in `folder` but "." and "..".
std::vector<std::string> names_in(const std::string& folder) {
    // The names are copied and the folder closed before the caller acts, so deleting entries
    // cannot disturb the listing and recursion holds no descriptor open per level.
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        give_up(folder.c_str());
    while (const dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.push_back(entry->d_name);
    }
    closedir(dir);
    return names;
}

bool is_folder(const std::string& path) {
    struct stat st;
    // lstat does not follow a symbolic link, so a link to a folder counts as a plain entry: it is
    // unlinked, and what it points to is left alone.
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Removes everything below `folder`, leaving it empty; a read-only file goes too.
void empty_folder(const std::string& folder) {
    for (const std::string& name : names_in(folder)) {
        std::string path = folder + "/" + name;
        if (is_folder(path)) {
            // Listing a folder and unlinking in it need permissions on that folder, which a run
            // may have taken away. A file's own mode does not matter to unlink.
            chmod(path.c_str(), 0700);
            empty_folder(path);
            if (rmdir(path.c_str()) != 0)
                give_up(path.c_str());
        } else if (unlink(path.c_str()) != 0) {
            give_up(path.c_str());
        }
    }
}

void add_entries_below(const std::string& folder, const std::string& prefix,
                       std::vector<std::string>& entries) {
    for (const std::string& name : names_in(folder)) {
        // A folder is listed before what it holds, with the path so far as prefix: "TMP", then
        // "TMP/zor70000.002".
        entries.push_back(prefix + name);
        if (is_folder(folder + "/" + name))
            add_entries_below(folder + "/" + name, prefix + name + "/", entries);
    }
}

void remove_scratch() {
    if (made_root.empty())
        return;
    // With an error code remove_all reports a failed removal there instead of throwing, which
    // would end the process from inside an exit handler.
    std::error_code ignored;
    fs::remove_all(made_root, ignored);
}

bool writable_folder(const char* folder) {
    struct stat st;
    // The null test is for getenv, which gives null for an unset variable. Making an entry in a
    // folder takes both write and search permission.
    return folder != nullptr && *folder != '\0' && stat(folder, &st) == 0 && S_ISDIR(st.st_mode) &&
           access(folder, W_OK | X_OK) == 0;
}

std::string escaped(const std::string& bytes) {
    constexpr size_t shown = 600;
    std::string out;
    for (size_t i = 0; i < bytes.size() && i < shown; ++i) {
        // Unsigned, so that a byte such as 0xE9 prints as \xe9 and is not sign-extended to a
        // negative int.
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        // The backslash is escaped too, as \x5c, so that a literal backslash in the data cannot be
        // taken for the start of an escape.
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02x", c);
            out += code;
        }
    }
    // The limit counts input bytes, not characters printed; the suffix gives the full length, so
    // 700 bytes show the first 600 and "... (700 bytes)".
    if (bytes.size() > shown)
        out += "... (" + std::to_string(bytes.size()) + " bytes)";
    return out;
}

} // namespace

void give_up(const char* what) {
    std::fprintf(stderr, "fuzz: %s: %s\n", what, std::strerror(errno));
    std::abort();
}

void write_all(int fd, const std::string& bytes) {
    if (!write_fully(fd, bytes.data(), bytes.size()))
        give_up("write");
}

std::string whole_file(int fd) {
    std::string bytes;
    char chunk[65536];
    // Reads by offset from 0, so it does not matter where writes through a duplicate of the
    // descriptor left the shared file position. Only a read of zero bytes ends the loop.
    for (off_t at = 0;;) {
        size_t n = 0;
        if (!pread_fully(fd, chunk, sizeof chunk, at, n))
            give_up("pread");
        if (n == 0)
            return bytes;
        bytes.append(chunk, n);
        at += static_cast<off_t>(n);
    }
}

const std::string& scratch_root() {
    if (!made_root.empty())
        return made_root;
    const char* folder = writable_folder("/dev/shm") ? "/dev/shm" : std::getenv("TMPDIR");
    if (!writable_folder(folder))
        folder = "/tmp";
    // mkdtemp needs the six X's at the end and overwrites them in place, so pattern holds the real
    // name afterwards.
    std::string pattern = std::string(folder) + "/dos_fuzz_XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        give_up("mkdtemp");
    // Made absolute and free of symbolic links, since TMPDIR may be relative or lead through a
    // link.
    made_root = fs::canonical(pattern).string();
    std::atexit(remove_scratch);
    return made_root;
}

void fresh_drives(const std::string& letters) {
    const std::string& root = scratch_root();
    empty_folder(root);
    host_settings& s = settings();
    // Drops the mappings and settings of the run before, so it must come before map_drive fills in
    // the new ones.
    s = host_settings{};
    for (char letter : letters) {
        make_folder(drive_path(letter));
        std::string problem;
        // Drives are numbered from A as 0, so "C" maps drive 2. The letters must be upper case,
        // and there must be at least one, as the first becomes the current drive.
        if (!map_drive(s, letter - 'A', drive_path(letter), problem))
            give_up(problem.c_str());
    }
    s.current_drive = letters[0] - 'A';
    s.current_directory = "\\";
    s.major_version = 5;
    s.minor_version = 0;
}

std::string drive_path(char letter, const std::string& relative) {
    std::string path = scratch_root() + "/" + letter;
    return relative.empty() ? path : path + "/" + relative;
}

uint64_t file_image::size() const {
    uint64_t end = 0;
    // Takes the furthest end, so the pieces may stand in any order; without pieces the size is 0.
    for (const piece& p : pieces)
        end = std::max(end, p.offset + p.bytes.size());
    return end;
}

std::string file_image::flat() const {
    std::string bytes(size(), '\0');
    // The string already reaches the furthest end, so each replacement keeps its length. "ab" at 0
    // and "c" at 4 give five bytes with zeros at 2 and 3; where pieces overlap, the later one in
    // the list wins.
    for (const piece& p : pieces)
        bytes.replace(p.offset, p.bytes.size(), p.bytes);
    return bytes;
}

void write_image(int fd, const file_image& image) {
    for (const file_image::piece& p : image.pieces)
        if (!pwrite_fully(fd, p.bytes.data(), p.bytes.size(), static_cast<off_t>(p.offset)))
            give_up("pwrite");
    // Sets the exact length: cuts what a longer file held beyond the image, and extends the file
    // when the last piece is empty and writes nothing.
    if (ftruncate(fd, static_cast<off_t>(image.size())) != 0)
        give_up("ftruncate");
}

void make_folder(const std::string& path) {
    // Makes each parent in turn, starting at 1 to pass over a leading slash: "/a/b" makes "/a" at
    // 2 and "/a/b" at 4, the end of the path. A folder that exists is accepted.
    for (size_t at = 1; at <= path.size(); ++at) {
        if (at < path.size() && path[at] != '/')
            continue;
        std::string folder = path.substr(0, at);
        if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST)
            give_up(folder.c_str());
    }
}

void write_host_file(const std::string& path, const file_image& image, int64_t modified) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        give_up(path.c_str());
    write_image(fd, image);
    // Access and modification time alike, set after the bytes are written because writing would
    // move the modification time to now.
    const timespec times[2] = {{static_cast<time_t>(modified), 0},
                               {static_cast<time_t>(modified), 0}};
    if (futimens(fd, times) != 0)
        give_up("futimens");
    close(fd);
}

bool read_host_file(const std::string& path, std::string& bytes) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // Any failure to open gives false and leaves `bytes` as it was; a failure while reading gives
    // up instead.
    if (fd < 0)
        return false;
    bytes = whole_file(fd);
    close(fd);
    return true;
}

std::vector<std::string> entries_below(const std::string& folder) {
    std::vector<std::string> entries;
    add_entries_below(folder, "", entries);
    std::sort(entries.begin(), entries.end());
    return entries;
}

void fail(const char* what, const std::string& expected, const std::string& got) {
    fail_showing(what, "expected", expected, "got", got);
}

void fail_showing(const char* what, const char* first_label, const std::string& first,
                  const char* second_label, const std::string& second) {
    // The labels are padded to nine characters, the length of "expected:", so that the two values
    // line up.
    std::fprintf(stderr, "\n%s\n  %-9s \"%s\"\n  %-9s \"%s\"\n", what,
                 (std::string(first_label) + ":").c_str(), escaped(first).c_str(),
                 (std::string(second_label) + ":").c_str(), escaped(second).c_str());
    std::fflush(stderr);
    std::abort();
}

void expect_equal(const char* what, const std::string& expected, const std::string& got) {
    if (expected != got)
        fail(what, expected, got);
}
