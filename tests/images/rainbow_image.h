// DEC Rainbow RX50 diskette images for the tests, made with tools that are not ours: laid out
// by mkfs.fat in the Rainbow's MS-DOS layout, filled by mtools, then given loader tracks in
// place of the parameter block (so only the Rainbow's fixed layout describes them) and written
// in physical or logical sector order. The reverse path gives mtools and fsck.fat a copy they
// can read.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

enum class rx50_order { physical, logical };

const char* name_of(rx50_order order);

constexpr uint64_t rx50_bytes = 409600;
constexpr uint32_t rx50_sector_size = 512;
constexpr uint32_t rx50_loader_sectors = 20; // tracks 0 and 1

struct rainbow_file {
    std::string dos_name; // "IO.SYS", "TMP\\A.TXT"; ending in a backslash, a folder
    std::string bytes;
    // The attribute byte: 01h read-only, 02h hidden, 04h system, 20h archive.
    uint8_t attributes = 0;
    std::time_t modified = 0; // given to mcopy as the host file's time; 0 for the time of copying
};

// Makes `path` (409,600 bytes) with `files` copied in the order given, so the first one gets the
// first clusters (IO.SYS, as on a system disk). Throws when a tool fails.
void make_rainbow_image(const std::string& path, const std::vector<rainbow_file>& files,
                        rx50_order order, uint8_t media = 0xFA);

// The loader tracks that make_rainbow_image writes: code that begins with a jump, as boot code
// does, but no parameter block.
std::string rainbow_loader_tracks();

// Where logical sector `sector` lies in an image in physical order: MS-DOS reads tracks 2 to
// 79 with a 2:1 interleave (logical sector n of a track is the one with ID 1, 3, 5, 7, 9, 2,
// 4, 6, 8, 10), tracks 0 and 1 one to one.
uint64_t rx50_physical_offset(uint32_t sector);
uint64_t rx50_offset(rx50_order order, uint32_t sector);

// A whole image rewritten from logical into physical order, and back.
std::string in_physical_order(const std::string& logical);
std::string in_logical_order(const std::string& physical);

// The image with a PC parameter block in its first sector (mkfs.fat's for the Rainbow's layout
// and `media`), which lies there in either order, as tools that make Rainbow images readable
// elsewhere write it.
std::string with_parameter_block(std::string image, uint8_t media = 0xFA);

// The image's bytes in logical order with a PC parameter block in its first sector (mkfs.fat's
// for the Rainbow's layout and `media`), which mtools and fsck.fat read.
std::string readable_copy(const std::string& image, rx50_order order, uint8_t media = 0xFA);
