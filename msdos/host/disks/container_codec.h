// What an in-memory disk (in_memory_disk.h) is read from and written back by: a library that
// knows the container's kind, which reads the file's sectors into memory once and writes the
// whole file anew from them. Each library is one codec; the disk does the rest.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace disks {

// What a container holds, by the numbering of container_tracks.h.
struct container_image {
    std::string kind;      // the codec's name of it: "imd", "tele" ...
    bool writable = false; // the codec writes this kind back
    uint32_t sector_size = 0;
    uint32_t cylinders = 0;
    uint32_t heads = 0;
    uint32_t sectors_per_track = 0;
    std::span<uint8_t> bytes;      // every sector, in logical order, held by the codec
    std::vector<uint8_t> readable; // 1 for each sector that read without error
    uint32_t sector_count() const { return cylinders * heads * sectors_per_track; }
};

class container_codec {
  public:
    virtual ~container_codec() = default;

    // The container rewritten with the sectors that `changed` marks (1) taking their bytes
    // from the image as it is now, into the file rewritten(). After the read, and again after
    // each rewrite that read back alike: `changed` then marks what changed since that one.
    virtual bool rewrite(const std::vector<uint8_t>& changed, std::string& reason) = 0;
    virtual int rewritten() const = 0;
    // After rewrite: whether the rewritten container reads as the old one did, every sector
    // that read before reading now and holding the image's bytes.
    virtual bool reads_back_alike(std::string& reason) = 0;
    // At the end of the run: what the codec holds of the host (a process) given back, the
    // image's bytes kept for reading. It rewrites nothing after it.
    virtual void end() = 0;
};

} // namespace disks
