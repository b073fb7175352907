/*
 * Cuts the comment record out of one TeleDisk file held in memory and splices it into another.
 * Both ways find the record by the header's flag and the length stored in the record, without
 * looking at the sectors behind it. The record travels as raw bytes, and its own check is not
 * computed again.
 */
#include "disks/teledisk_comment.h"

#include <cstdint>

#include "disks/teledisk_format.h"

namespace disks {

namespace {

constexpr size_t header_size = teledisk_header_size;
constexpr size_t flags_at = teledisk_flags_at;
constexpr size_t check_at = teledisk_check_at;
constexpr uint8_t has_comment = teledisk_has_comment;
constexpr size_t record_header_size = teledisk_comment_header_size;

uint8_t byte(const std::string& file, size_t n) {
    return static_cast<uint8_t>(file[n]);
}

// Where the comment record of `file`, whose header has the flag, ends; 0 past the file's end.
size_t record_end(const std::string& file) {
    if (file.size() < header_size + record_header_size)
        return 0;
    // The text's length lies low byte first at bytes 2 and 3 of the record: 14h 00h there gives 12
    // + 10 + 20 = 42.
    size_t end = header_size + record_header_size + (byte(file, 14) | byte(file, 15) << 8);
    return end <= file.size() ? end : 0;
}

} // namespace

std::string teledisk_comment_of(const std::string& file) {
    if (file.size() < header_size || (byte(file, flags_at) & has_comment) == 0)
        return "";
    size_t end = record_end(file);
    return end == 0 ? "" : file.substr(header_size, end - header_size);
}

bool put_teledisk_comment(std::string& written, const std::string& record) {
    if (written.size() < header_size || written.compare(0, 2, "TD") != 0)
        return false;
    // Without a record of its own the replaced range is empty, and the new one is inserted right
    // behind the header. Both refusals come before the first change to `written`.
    size_t own_end = header_size;
    if (byte(written, flags_at) & has_comment) {
        own_end = record_end(written);
        if (own_end == 0)
            return false;
    }
    written.replace(header_size, own_end - header_size, record);
    uint8_t flags = byte(written, flags_at) & ~has_comment;
    written[flags_at] = static_cast<char>(record.empty() ? flags : flags | has_comment);
    // The header's check covers its flags.
    uint16_t check = teledisk_crc(reinterpret_cast<const uint8_t*>(written.data()), check_at);
    written[check_at] = static_cast<char>(check & 0xFF);
    written[check_at + 1] = static_cast<char>(check >> 8);
    return true;
}

} // namespace disks
