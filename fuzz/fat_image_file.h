// The image file under the FAT fuzz target: laid anew for each input, mounted (read-only
// where the input asks, even for root), and checked after the run for what may not change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "fat/volume.h"

// Lays the image file anew: its bytes, zeros to its length (a hole, which costs nothing).
void lay_image(const uint8_t* head, size_t head_size, size_t length, bool read_only);

// The image file's path, as a setting of a drive names it, and every byte of it now.
std::string image_file_path();
std::string image_bytes();

// Mounts the image; a read-only one with the file's write permission bits off and, for root,
// without the capability that would override them, so that the host refuses to open it for
// writing.
std::unique_ptr<fat::volume> mount(bool read_only, std::string& reason);

// The cluster size that the file's first sector states, where a seek is likely to cross from one
// cluster into the next; a sector where it states none.
uint32_t stated_cluster_size(const std::string& image);

// The image file has the size of `before`, and no byte changed outside the volume's own
// sectors (or none at all unless `may_change`); fails naming `when` otherwise.
void check_image_after(const std::string& before, bool may_change, const char* when);
