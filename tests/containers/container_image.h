// Disk image containers for the tests, made from raw images and turned back into raw images by
// LibDsk's dsktrans, which is not ours: an ImageDisk .IMD, a TeleDisk .TD0, and a TeleDisk
// file with advanced compression by the tests' own compressor.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

enum class container_kind { imd, td0, td0_advanced };

const char* name_of(container_kind kind);
inline void PrintTo(container_kind kind, std::ostream* out) {
    *out << name_of(kind);
}
// ".imd" or ".td0"
const char* extension_of(container_kind kind);

// How a disk numbers its sectors: every track alike, IDs from 1.
struct disk_shape {
    uint32_t cylinders;
    uint32_t heads;
    uint32_t sectors_per_track;
    uint32_t sector_size = 512;
    uint64_t bytes() const { return uint64_t{cylinders} * heads * sectors_per_track * sector_size; }
};

// The DEC Rainbow's RX50 (80 tracks of 10 sectors, one side), and PC diskettes of 360 KB and
// 1.44 MB.
constexpr disk_shape rx50_shape{80, 1, 10};
constexpr disk_shape diskette_360k_shape{40, 2, 9};
constexpr disk_shape diskette_1440k_shape{80, 2, 18};

// The container of `kind` holding `raw`, a raw image of `shape` whose sectors follow one
// another as dsktrans reads them (by ID, head by head, cylinder by cylinder), with `comment`.
// Throws when dsktrans fails.
std::string container_of(const std::string& raw, const disk_shape& shape, container_kind kind,
                         const std::string& comment = "");

// The raw image that dsktrans makes of `container`, read with the geometry of `shape`.
std::string raw_of(const std::string& container, const disk_shape& shape);

// dskid's report on the container at `path`: its driver, comment and geometry.
std::string dskid_report(const std::string& path);
