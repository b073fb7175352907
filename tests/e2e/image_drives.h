// Drives as disk images: a scenario's files put on a FAT image and read back, both with
// mtools, so that what the programs leave is judged by tools that are not ours.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "container_image.h"
#include "fat_image.h"
#include "scenario.h"

// The attribute byte of mattrib's letters ("A  SHR").
uint8_t attributes_of_letters(const std::string& letters);

// Puts `files` on the image, their paths from its root without a drive prefix: folders with
// mmd, files with mcopy, each stamped with its modification time (base_time() + modified), then
// their attribute bytes with mattrib.
void fill_image(const scratch_image& image, const std::vector<drive_file>& files);

// Every file and folder on the image, sorted by path, each path after `prefix` ("" or "A:").
// Modification times are not read back.
std::vector<drive_file> read_image(const scratch_image& image, const std::string& prefix = "");

// Where the image's bytes differ from `before`: the offset of each byte that changed.
std::vector<uint64_t> changed_bytes(const std::string& before, const std::string& after);

// The PC diskette or volume of that many kilobytes among image_kinds (160 ... 2880, 16384).
const image_kind& image_kind_of_size(unsigned kilobytes);
// The tracks of a PC diskette of that many kilobytes (360 or 1440), as a container holds them.
const disk_shape& diskette_shape_of_size(unsigned kilobytes);

// Every file and folder on the image, a line each: its path, its attribute byte in hexadecimal,
// and its bytes made visible.
std::string file_listing(const scratch_image& image);

// Runs `s`, whose drive image at `path` must stop it before it starts with `reason` on one line
// that names the setting (exit status 2), and checks that the file is as it was.
void expect_refused_at_start(scenario s, const std::string& path, const std::string& reason);

// What an image holds after a run, as mtools and fsck.fat see it.
struct image_contents {
    std::vector<drive_file> files; // as read_image gives them, without a prefix
    std::string fsck_report;       // "" when fsck.fat -n calls the image clean
};

// One drive of a run as an image file of `kind` (drive_kind::image: a PC diskette or volume of
// `kilobytes`), its files put on by fill_image; drive_kind::rainbow: a Rainbow diskette in
// physical order, made by make_rainbow_image; drive_kind::rainbow_imd and drive_kind::pc_imd:
// that diskette or a PC diskette in an ImageDisk container, read back through a raw image that
// dsktrans makes of it. The tools see the
// same bytes alike, so an image of the same files is made once per process and copied, and an image
// that comes back as one seen before is not read again: the fault sweep's faulted runs mostly leave
// one of a few.
class drive_image {
  public:
    drive_image(drive_kind kind, unsigned kilobytes, const std::vector<drive_file>& files);
    // The file the drive mounts.
    const std::string& path() const { return path_; }
    image_contents contents() const;

  private:
    // The drive's file in the tools' folder, where it is not their image itself.
    std::string file_name() const;

    // For a Rainbow image or a container, the raw image with a parameter block that the tools
    // read.
    std::unique_ptr<scratch_image> image_;
    std::string path_;
    bool rainbow_ = false;
    bool container_ = false;        // the diskette in an ImageDisk container
    disk_shape shape_ = rx50_shape; // of the container's tracks
};

// A run of `program` with the image file at `path` as drive A, the current drive, beside an
// empty folder as drive C, for a test that makes the image itself.
scenario on_image_as_drive_a(const std::string& name, const std::string& program,
                             const std::string& path);

// A scenario's image drives as images of their kind and size, by letter, with their files on
// them; none for its folder drives.
using scenario_images = std::map<char, std::unique_ptr<drive_image>>;
scenario_images lay_out_images(const scenario& s);

// The files of every image, with the drive prefix where it is not the current drive, sorted by
// path; and fsck.fat's reports, each behind its drive's letter.
void read_images(const scenario& s, const scenario_images& images, outcome& result);
