/*
 * Splits a container file into its tracks and what surrounds them, and joins the two again after a
 * rewrite. The first four bytes choose between walking ImageDisk tracks here and leaving the walk
 * to the TeleDisk code; either walk yields the end from which padding is cut. A rewritten file
 * gets its front part replaced first and the padding appended last.
 */
#include "disks/container_framing.h"

#include <cstdint>

#include "disks/teledisk_comment.h"
#include "disks/teledisk_sectors.h"

namespace disks {

namespace {

constexpr char end_of_comment = '\x1A';

bool is_padding(const std::string& file, size_t from) {
    // The explicit count of 2 keeps the NUL in the set. Nothing left to search also counts as
    // padding.
    return file.find_first_not_of(std::string("\x1A\0", 2), from) == std::string::npos;
}

// Where the ImageDisk track at `at` ends, or 0 when the bytes there are no track: a mode, a
// cylinder, a head with the flags of the optional maps, a sector count and a size code, the
// maps, and a data record for each sector.
size_t imd_track_end(const std::string& file, size_t at) {
    auto byte = [&](size_t n) { return static_cast<uint8_t>(file[n]); };
    // The caller keeps `at` below the file's size, so the subtraction cannot wrap. Returning 0 is
    // unambiguous, as a track's end lies at least 5 bytes past its start.
    if (file.size() - at < 5 || byte(at) > 5 || (byte(at + 4) > 6 && byte(at + 4) != 0xFF))
        return 0;
    uint8_t head = byte(at + 2);
    size_t count = byte(at + 3);
    // Code 2 gives 512 bytes. With code FFh this value is replaced for each sector from the size
    // table.
    size_t size = size_t{128} << (byte(at + 4) & 7);
    // One byte per sector for each map: 9 sectors with both flags set take 27 bytes, and a size
    // table adds 18.
    size_t maps = count * (1 + (head & 0x80 ? 1 : 0) + (head & 0x40 ? 1 : 0));
    size_t sizes_at = at + 5 + maps;
    size_t records_at = sizes_at + (byte(at + 4) == 0xFF ? 2 * count : 0);
    if (records_at > file.size())
        return 0;
    size_t end = records_at;
    for (size_t n = 0; n < count; ++n) {
        if (end >= file.size() || byte(end) > 8)
            return 0;
        uint8_t record = byte(end++);
        if (byte(at + 4) == 0xFF)
            size = byte(sizes_at + 2 * n) | byte(sizes_at + 2 * n + 1) << 8;
        // Record 0 has no data, an odd one holds the whole sector, an even one a single byte: for
        // 512-byte sectors, 0, 512 or 1.
        size_t data = record == 0 ? 0 : record % 2 == 1 ? size : 1;
        if (file.size() - end < data)
            return 0;
        end += data;
    }
    return end;
}

// The ImageDisk file's own bytes: its tracks up to the first from which only padding follows.
bool imd_length(const std::string& file, size_t header, size_t& length) {
    size_t at = header;
    // The whole rest must be padding, so a track that merely begins with a 0 byte is still walked.
    while (at < file.size() && !is_padding(file, at)) {
        at = imd_track_end(file, at);
        if (at == 0)
            return false;
    }
    length = at;
    return true;
}

} // namespace

container_framing framing_of(const std::string& file) {
    container_framing framing;
    // Covers the whole file until a walk succeeds, so the early returns leave the padding empty
    // but keep a header or comment already found.
    framing.length = file.size();
    size_t length = file.size();
    if (file.compare(0, 4, "IMD ") == 0) {
        size_t header_end = file.find(end_of_comment);
        if (header_end == std::string::npos)
            return framing;
        framing.header = file.substr(0, header_end + 1);
        if (!imd_length(file, header_end + 1, length))
            return framing;
    } else {
        teledisk_file walked;
        if (!walk_teledisk(file, walked))
            return framing;
        framing.teledisk = true;
        framing.comment = teledisk_comment_of(file);
        if (!is_padding(file, walked.end))
            return framing;
        length = walked.end;
    }
    framing.length = length;
    framing.padding = file.substr(length);
    return framing;
}

bool frame_again(std::string& written, const container_framing& original) {
    if (!original.header.empty()) {
        size_t header_end = written.find(end_of_comment);
        if (written.compare(0, 4, "IMD ") != 0 || header_end == std::string::npos)
            return false;
        written.replace(0, header_end + 1, original.header);
    }
    if (original.teledisk && !put_teledisk_comment(written, original.comment))
        return false;
    written += original.padding;
    return true;
}

container_framing framing_after(const container_framing& original, const std::string& written) {
    container_framing after = original;
    teledisk_file walked;
    // A header or comment taken from the original file is never replaced by one from `written`.
    if (!original.teledisk && original.header.empty() && walk_teledisk(written, walked)) {
        after.teledisk = true;
        after.comment = teledisk_comment_of(written);
    }
    return after;
}

} // namespace disks
