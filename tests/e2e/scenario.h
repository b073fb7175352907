// One run of a built program, as a user makes it: the drives and their files before, the
// command line, the environment, standard input; and what it must give: standard output,
// standard error, exit status and every file on the drives afterwards, byte for byte.
// The same tables drive the host build's tests and the comparison with the DOS build.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

// A file or folder on a drive. The path is relative to the drive's root, with '/' between
// names and an optional drive prefix ("A:IO.SYS"); without one it is on the current drive.
struct drive_file {
    std::string path;
    std::string bytes;
    uint8_t attributes = 0x20; // 10h is added for a folder
    bool folder = false;
    // Modification time in seconds relative to the run's base time (an even number, so that
    // the 2-second DOS stamp keeps it).
    int64_t modified = 0;
    // On a folder drive, a symbolic link whose target is this text, in place of a file (it
    // reads back as a link, with a plain file's attributes); with `hard_link`, a second name
    // of the file at this path of the same drive, which reads back as a file.
    std::string link_to{};
    bool hard_link = false;
};

enum class input_kind {
    file,        // standard input redirected from a file holding `input`
    pipe,        // `input` written into a pipe
    null_device, // /dev/null: a character device that has ended
    closed,      // no standard input at all, as `<&-` leaves a program
    terminal,    // a pseudo-terminal, `input` typed on it; standard output goes there too
};

// How the runner lays out a scenario's drives: each one a host folder, or each one a disk
// image file made with mkfs.fat and filled with mtools, mounted by MSDOS_DRIVE_X=image.
enum class drive_kind {
    folder,
    image,
    // Each one a DEC Rainbow RX50 diskette image (400 KB, whatever image_kilobytes says), laid
    // out the same way, given loader tracks in place of its parameter block and written in
    // physical sector order, as flux tools and MAME keep it.
    rainbow,
    // Each one such a Rainbow diskette kept in an ImageDisk container that dsktrans makes of
    // it, as archives and ImageDisk keep it.
    rainbow_imd,
    // Each one a PC diskette of image_kilobytes, made as for `image`, kept in an ImageDisk
    // container that dsktrans makes of it.
    pc_imd,
};

struct scenario {
    std::string name;    // a valid test name: letters, digits and underscores
    std::string program; // "salvage" or "bootmender"
    std::vector<std::string> arguments;
    std::vector<std::pair<std::string, std::string>> environment;
    std::string version = "5.00";
    std::string drives = "C"; // drive letters mapped to folders
    // Drives of `drives` whose folder lies on another drive: {'D', "C:"} is C's own folder,
    // {'D', "C:TMP"} the folder TMP on C. Their files are that drive's, laid out and read back
    // there.
    std::vector<std::pair<char, std::string>> folder_on;
    char current_drive = 'C';
    std::string current_directory; // below the current drive's root, '/' separated; "" root
    std::vector<drive_file> before;
    input_kind input_from = input_kind::file;
    std::string input;

    std::string expected_output;
    std::string expected_error;
    int expected_status = 0;
    std::vector<drive_file> expected_files; // every file on every drive afterwards
    bool compare_attributes = true;
    bool in_dosbox = true; // the DOS build can run it too (no terminal, no pipe)
    // Why the row cannot run on image drives ("" when it can): it needs what only a host
    // folder has, such as a current directory below the root.
    std::string folder_only;
    // The files afterwards on image drives where they differ from `expected_files` (else
    // empty): MS-DOS sets the archive bit of a file that was written when it is closed, at the
    // latest when the program ends, and a folder drive keeps no such mark.
    std::vector<drive_file> expected_files_on_image;
    drive_kind drives_as = drive_kind::folder;
    // Drives laid out otherwise than drives_as, by letter: a run across kinds of drive, such
    // as {{'A', drive_kind::pc_imd}} beside a folder.
    std::vector<std::pair<char, drive_kind>> drive_kinds{};
    unsigned image_kilobytes = 360; // the size of each image, a PC diskette's or larger
    // The most bytes that the program may write to a file, as `ulimit -f` sets it; 0: no limit.
    uint64_t file_size_limit = 0;
    // The words of a command that runs the program as another user (setpriv and its options,
    // which finds the program by name on PATH), or none: the tests' own user runs it.
    std::vector<std::string> run_as{};
};

// How the drive of that letter is laid out: as drive_kinds names it, else as drives_as.
drive_kind kind_of_drive(const scenario& s, char drive);
// Whether the host holds the drive in a container, written back as a new file.
bool is_container(drive_kind kind);

// What a run gave.
struct outcome {
    std::string output;
    std::string error;
    int status = -1; // 128 and the signal's number for a program that a signal ended
    int signal = 0;  // the signal that ended the program, 0 when it exited
    std::vector<drive_file> files;
    // fsck.fat -n's report on each image drive that it does not call clean, "" when all are
    // (and on folder drives).
    std::string image_reports;
};

// Test listings name a scenario by its name alone.
void PrintTo(const scenario& s, std::ostream* os);

// Files and folders as the rows write them: a file of `bytes` with the archive bit, modified
// `modified` seconds after the base time; one with other attributes; a read-only one; a folder.
drive_file file(const std::string& path, const std::string& bytes, int64_t modified = 0);
drive_file file_with_attributes(const std::string& path, const std::string& bytes,
                                uint8_t attributes);
drive_file read_only_file(const std::string& path, const std::string& bytes);
drive_file folder(const std::string& path);
// On folder drives only: a symbolic link to `target`, and a second name of the file `of`.
drive_file symbolic_link(const std::string& path, const std::string& target);
drive_file hard_link(const std::string& path, const std::string& of);
