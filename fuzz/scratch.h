// What the fuzz targets share: drives as folders in a scratch folder of their own, host files
// in them, and the report of a failed check.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The folder that holds the drives' folders: made on first use, on a memory file system where
// there is one, and removed when the process ends.
const std::string& scratch_root();

// Empties the scratch folder and makes one folder for each drive letter given, mapped as that
// drive; the host's MS-DOS is set up as its start-up would set it, with the first letter the
// current drive and its root the current directory.
void fresh_drives(const std::string& letters);

// The host path of `relative` ("TMP/zor70000.002") on drive `letter`.
std::string drive_path(char letter, const std::string& relative = "");

// The bytes of a file as pieces at their offsets, holes between them: a file whose blocks lie
// tens of megabytes out takes no room. It ends where its last piece ends.
struct file_image {
    struct piece {
        uint64_t offset;
        std::string bytes;
    };
    std::vector<piece> pieces;

    file_image(const std::string& bytes = "") : pieces{{0, bytes}} {}
    file_image(const char* bytes) : file_image(std::string(bytes)) {}
    uint64_t size() const;
    // Every byte, the holes as zeros.
    std::string flat() const;
};

void make_folder(const std::string& path);
// A host file with the image's bytes, modified at `modified` (seconds since 1970).
void write_host_file(const std::string& path, const file_image& image, int64_t modified);
// Writes the image to `fd` from its start, or gives up.
void write_image(int fd, const file_image& image);
// The bytes of a host file; false when there is none.
bool read_host_file(const std::string& path, std::string& bytes);
// Every entry below `folder`, relative to it, in sorted order.
std::vector<std::string> entries_below(const std::string& folder);

// Stops the process on a failure of the machinery around the program, naming it and errno.
[[noreturn]] void give_up(const char* what);
// Writes every byte to `fd`, or gives up.
void write_all(int fd, const std::string& bytes);
// Every byte of an open host file, from its start.
std::string whole_file(int fd);

// Ends the run with a report that libFuzzer keeps as a crash: what was checked, what the model
// expected and what came out, with unprintable bytes escaped.
[[noreturn]] void fail(const char* what, const std::string& expected, const std::string& got);
// The same with labels of one's own for the two values shown.
[[noreturn]] void fail_showing(const char* what, const char* first_label, const std::string& first,
                               const char* second_label, const std::string& second);
// fail() unless the two are equal.
void expect_equal(const char* what, const std::string& expected, const std::string& got);
