// What frames a container's tracks in its file and LibDsk does not keep: an ImageDisk file's
// header line and comment (LibDsk writes a header line of its own, and the comment as it
// understands it: to its first NUL, and through a change of code page), a TeleDisk file's
// comment record (which LibDsk writes as it understands it too), and padding after the
// container's own end, of 1Ah or NUL bytes as a transfer in blocks leaves it (LibDsk reads an
// ImageDisk file's padding as tracks, and drops a TeleDisk file's).
#pragma once

#include <cstddef>
#include <string>

namespace disks {

struct container_framing {
    std::string header; // an ImageDisk file's, to its 1Ah; empty for other kinds
    bool teledisk = false;
    std::string comment; // the TeleDisk file's comment record; empty when it has none
    size_t length = 0;   // the container's own bytes, before the padding
    std::string padding;
};

// The framing of the container file `file`: none for a kind that is neither ImageDisk nor
// TeleDisk without advanced compression, nor for a TeleDisk file whose tracks do not hold
// together; no padding for a file whose tracks do not hold together, or whose last is followed
// by other bytes than padding.
container_framing framing_of(const std::string& file);

// The container `written` by LibDsk, from a file framed as `original`, given its header or
// comment and its padding; false when it holds no header of its own to replace.
bool frame_again(std::string& written, const container_framing& original);

// The framing that the later rewrites of a run keep, after LibDsk wrote `written` from a file
// framed as `original`: the original's, but where that was a TeleDisk file with advanced
// compression, whose comment lies in a stream the host does not unpack, the comment as LibDsk
// wrote it first, so that LibDsk changes it once rather than at every rewrite.
container_framing framing_after(const container_framing& original, const std::string& written);

} // namespace disks
