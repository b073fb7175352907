// A disk image container read and written by LibDsk, which runs in a child process of its own
// (isolated_call.h): it is not ours, and on some damaged containers it writes past its own
// buffers. LibDsk reads a container by name, opens it for writing whenever it can and rewrites
// it from scratch when it is closed after a change, so it is only ever given a memory file
// holding a copy of the container's bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fat {

// What a container holds, by the numbering of container_tracks.h.
struct container_image {
    std::string kind;      // LibDsk's driver: "imd", "tele" ...
    bool writable = false; // LibDsk writes this kind back
    uint32_t sector_size = 0;
    uint32_t cylinders = 0;
    uint32_t heads = 0;
    uint32_t sectors_per_track = 0;
    std::vector<uint8_t> bytes;    // every sector, in logical order
    std::vector<uint8_t> readable; // 1 for each sector that read without error
    uint32_t sector_count() const { return cylinders * heads * sectors_per_track; }
};

enum class container_outcome { read, not_a_container, refused };

// The container in the bytes of `file`, read by the first of LibDsk's drivers that recognises
// its kind by content; `reason` says why when one does but the container cannot serve as a
// disk.
container_outcome read_container(const std::string& file, container_image& image,
                                 std::string& reason);

// The container `file` rewritten by LibDsk with the sectors that `changed` marks (1) taking
// their bytes from `image`, which read_container gave of it, and read back: every sector that
// read before must read as `image` holds it. A container that LibDsk reads only compressed
// (TeleDisk's advanced compression) comes back uncompressed.
bool rewrite_container(const std::string& file, const container_image& image,
                       const std::vector<uint8_t>& changed, std::string& rewritten,
                       std::string& reason);

} // namespace fat
