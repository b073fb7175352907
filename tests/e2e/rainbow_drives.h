// Drives as DEC Rainbow diskette images: a scenario drive's files put on an RX50 image in
// either sector order, and read back through a copy that mtools and fsck.fat can read.
#pragma once

#include <string>
#include <vector>

#include "fat_image.h"
#include "rainbow_image.h"
#include "scenario.h"

// `files` (paths from the drive's root, '/' between names) as make_rainbow_image takes them,
// in the same order, with their times from base_time().
std::vector<rainbow_file> rainbow_files_of(const std::vector<drive_file>& files);

// The Rainbow image at `path` with a parameter block put in, written over `readable` (an image
// of the Rainbow's layout), so that read_image() and fsck_report() judge it.
void copy_for_reading(const std::string& path, rx50_order order, const scratch_image& readable);

// An image kind of the Rainbow's layout, for the readable copy.
extern const image_kind rainbow_readable_kind;
