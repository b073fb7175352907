/*
 * Walks and edits the bytes of an uncompressed TD0 file held in a string. The tracks start where
 * the comment record ends, so that place is found first; one walk over tracks and sectors then
 * serves the lookup, the count and the overwriting of checks. Edits are returned as a new string.
 */
#include "teledisk_records.h"

#include <functional>
#include <stdexcept>

#include "teledisk_compression.h"

namespace {

uint8_t at(const std::string& file, size_t n) {
    if (n >= file.size())
        throw std::runtime_error("the TD0 file ends inside a record");
    return static_cast<uint8_t>(file[n]);
}

size_t comment_end(const std::string& td0) {
    if (td0.compare(0, 2, "TD") != 0)
        throw std::runtime_error("no TD0 file without advanced compression");
    if ((at(td0, 7) & 0x80) == 0)
        return 12;
    // After the 12-byte header come check, length (low byte first) and date, 2 + 2 + 6 bytes, so
    // 11 bytes of text end at 33.
    return 22 + (at(td0, 14) | at(td0, 15) << 8);
}

// Each sector's header offset and whether it has data, in file order.
void each_sector(
    const std::string& td0,
    const std::function<void(size_t header, uint8_t cylinder, uint8_t head, bool data)>& visit) {
    size_t n = comment_end(td0);
    // A sector count of FFh ends the tracks; a file that stops without one throws from `at`.
    while (at(td0, n) != 0xFF) {
        uint8_t count = at(td0, n);
        uint8_t cylinder = at(td0, n + 1);
        uint8_t head = at(td0, n + 2) & 0x7F;
        n += 4;
        for (uint8_t s = 0; s < count; ++s) {
            bool data = (at(td0, n + 4) & 0x30) == 0;
            visit(n, cylinder, head, data);
            n += 6;
            // The length word does not count itself: a length of 513 moves on 515 bytes.
            if (data)
                n += 2 + (at(td0, n) | at(td0, n + 1) << 8);
        }
    }
}

} // namespace

std::string with_teledisk_comment(const std::string& td0, const teledisk_comment& comment) {
    if (comment.date.size() != 6)
        throw std::runtime_error("a TD0 comment's date has six bytes");
    std::string header = td0.substr(0, 12);
    header[7] = static_cast<char>(at(td0, 7) | 0x80);
    uint16_t check = teledisk_crc(header.substr(0, 10));
    header[10] = static_cast<char>(check & 0xFF);
    header[11] = static_cast<char>(check >> 8);
    size_t length = comment.text.size();
    std::string record =
        std::string{static_cast<char>(length & 0xFF), static_cast<char>(length >> 8)} +
        comment.date + comment.text;
    // This check covers length, date and text. `td0` still has its own flag byte, so an old
    // comment is dropped below.
    check = teledisk_crc(record);
    return header + static_cast<char>(check & 0xFF) + static_cast<char>(check >> 8) + record +
           td0.substr(comment_end(td0));
}

teledisk_comment comment_of(const std::string& td0) {
    if ((at(td0, 7) & 0x80) == 0)
        throw std::runtime_error("the TD0 file has no comment");
    size_t end = comment_end(td0);
    // Called for its throw: substr would quietly return a shortened text.
    at(td0, end - 1);
    return {td0.substr(16, 6), td0.substr(22, end - 22)};
}

size_t teledisk_sector_header(const std::string& td0, uint8_t cylinder, uint8_t head, uint8_t id) {
    // 0 can mean not found, as no sector header lies before byte 16. Of duplicate IDs the last
    // wins.
    size_t found = 0;
    each_sector(td0, [&](size_t header, uint8_t c, uint8_t h, bool) {
        if (c == cylinder && h == head && at(td0, header + 2) == id)
            found = header;
    });
    if (found == 0)
        throw std::runtime_error("the TD0 file has no such sector");
    return found;
}

size_t teledisk_sectors_with_data(const std::string& td0) {
    size_t count = 0;
    each_sector(td0, [&](size_t, uint8_t, uint8_t, bool data) { count += data ? 1 : 0; });
    return count;
}

std::string with_every_check(const std::string& td0, uint8_t check) {
    std::string file = td0;
    // Offsets found in `td0` fit the copy, since replacing a byte moves nothing.
    each_sector(td0, [&](size_t header, uint8_t, uint8_t, bool data) {
        if (data)
            file[header + 5] = static_cast<char>(check);
    });
    return file;
}
