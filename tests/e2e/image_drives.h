// Drives as disk images: a scenario's files put on a FAT image and read back, both with
// mtools, so that what the programs leave is judged by tools that are not ours.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fat_image.h"
#include "scenario.h"

// The attribute byte of mattrib's letters ("A  SHR").
uint8_t attributes_of_letters(const std::string& letters);

// Puts `files` on the image, their paths from its root without a drive prefix: folders with
// mmd, files with mcopy keeping their modification times (base_time() + modified), then their
// attribute bytes with mattrib.
void fill_image(const scratch_image& image, const std::vector<drive_file>& files);

// Every file and folder on the image, sorted by path, each path after `prefix` ("" or "A:").
// Modification times are not read back.
std::vector<drive_file> read_image(const scratch_image& image, const std::string& prefix = "");

// Where the image's bytes differ from `before`: the offset of each byte that changed.
std::vector<uint64_t> changed_bytes(const std::string& before, const std::string& after);
