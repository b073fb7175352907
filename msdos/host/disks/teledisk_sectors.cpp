/*
 * Walks a TeleDisk file from its header to its end record and computes, for each sector whose data
 * expands cleanly, the check which that data gives. From one walk wrong_checks picks the sectors
 * whose stored check disagrees; restore_checks walks a written file anew and puts those stored
 * checks into the sectors with the same place and ID. It overwrites single bytes and moves
 * nothing, so the offsets of its walk hold while it patches.
 */
#include "disks/teledisk_sectors.h"

#include "disks/teledisk_format.h"

namespace disks {

namespace {

constexpr size_t header_size = teledisk_header_size;
constexpr size_t comment_header_size = teledisk_comment_header_size;
constexpr uint8_t has_comment = teledisk_has_comment;
constexpr uint8_t end_of_tracks = 0xFF;
// A sector's flags: its data read with a CRC error, and its data left out of the file.
constexpr uint8_t data_error = 0x02;
constexpr uint8_t no_data = 0x30;

// Bytes of the file read in order, none past its end.
class cursor {
  public:
    cursor(const std::string& file, size_t at) : file_(file), at_(at) {}
    size_t at() const { return at_; }
    bool take(size_t count, const uint8_t*& bytes) {
        // The walk starts at 0 and moves on only after this test, so `at_` stays within the file
        // and the subtraction cannot wrap.
        if (file_.size() - at_ < count)
            return false;
        bytes = reinterpret_cast<const uint8_t*>(file_.data()) + at_;
        at_ += count;
        return true;
    }

  private:
    const std::string& file_;
    size_t at_;
};

// The data of one sector of `size` bytes from its encoding, the `length` bytes that follow the
// sector's header and length: false when they do not expand to exactly the sector.
bool expand(const uint8_t* coded, size_t length, size_t size, std::string& data) {
    data.clear();
    if (length == 0)
        return false;
    uint8_t encoding = coded[0];
    const uint8_t* at = coded + 1;
    const uint8_t* end = coded + length;
    if (encoding == 0) {
        data.assign(reinterpret_cast<const char*>(at), static_cast<size_t>(end - at));
    } else if (encoding == 1) {
        // A count, low byte first, and a two-byte pattern: a count of 256 fills a sector of 512
        // bytes. A larger count stops the loop at 514, and the comparison at the end refuses it.
        if (end - at != 4)
            return false;
        for (size_t n = at[0] | at[1] << 8; n > 0 && data.size() <= size; --n)
            data.append(reinterpret_cast<const char*>(at + 2), 2);
    } else if (encoding == 2) {
        while (at < end && data.size() <= size) {
            if (end - at < 2)
                return false;
            // Kind 0 is followed by `count` literal bytes, a kind from 1 to 8 by a pattern of 2 to
            // 256 bytes to repeat `count` times: kind 2 with count 128 reads 4 bytes and gives
            // 512.
            uint8_t kind = at[0];
            size_t count = at[1];
            at += 2;
            size_t piece = kind == 0 ? count : size_t{1} << kind;
            if (kind > 8 || static_cast<size_t>(end - at) < piece)
                return false;
            for (size_t n = kind == 0 ? 1 : count; n > 0; --n)
                data.append(reinterpret_cast<const char*>(at), piece);
            at += piece;
        }
    } else {
        return false;
    }
    return data.size() == size;
}

} // namespace

bool walk_teledisk(const std::string& file, teledisk_file& walked) {
    walked = teledisk_file{};
    cursor in(file, 0);
    const uint8_t* header = nullptr;
    if (!in.take(header_size, header) || header[0] != 'T' || header[1] != 'D' ||
        teledisk_crc(header, teledisk_check_at) != (header[10] | header[11] << 8))
        return false;
    if (header[teledisk_flags_at] & has_comment) {
        const uint8_t* comment = nullptr;
        const uint8_t* text = nullptr;
        if (!in.take(comment_header_size, comment) || !in.take(comment[2] | comment[3] << 8, text))
            return false;
    }
    std::string data;
    for (;;) {
        const uint8_t* track = nullptr;
        if (!in.take(1, track))
            return false;
        if (track[0] == end_of_tracks) {
            // The record's other bytes, as TeleDisk and LibDsk write them; a file may end
            // with its first.
            const uint8_t* rest = nullptr;
            walked.end = in.take(3, rest) ? in.at() : file.size();
            return true;
        }
        const uint8_t* place = nullptr;
        if (!in.take(3, place))
            return false;
        for (unsigned n = 0; n < track[0]; ++n) {
            teledisk_sector s{};
            s.header_at = in.at();
            const uint8_t* id = nullptr;
            // The largest size code taken is 6, a sector of 128 << 6 = 8192 bytes.
            if (!in.take(6, id) || id[3] > 6)
                return false;
            s.track_cylinder = place[0];
            s.track_head = place[1] & 0x7F;
            s.cylinder = id[0];
            s.head = id[1];
            s.id = id[2];
            s.check = id[5];
            // With either bit of `no_data` set, no length or data follows, and the next sector's
            // header comes at once.
            if ((id[4] & no_data) == 0) {
                const uint8_t* length = nullptr;
                const uint8_t* coded = nullptr;
                if (!in.take(2, length) || !in.take(length[0] | length[1] << 8, coded))
                    return false;
                size_t size = size_t{128} << id[3];
                // A sector that cannot be judged does not end the walk: the cursor is already past
                // its data, and its `data_check` stays 0.
                s.judged = (id[4] & data_error) == 0 &&
                           expand(coded, length[0] | length[1] << 8, size, data);
                // The file keeps one byte of check for a sector, so only the CRC's low byte is
                // compared.
                if (s.judged)
                    s.data_check = static_cast<uint8_t>(
                        teledisk_crc(reinterpret_cast<const uint8_t*>(data.data()), size));
            }
            walked.sectors.push_back(s);
        }
    }
}

std::vector<teledisk_sector> wrong_checks(const teledisk_file& walked) {
    std::vector<teledisk_sector> wrong;
    // Counts matching checks other than 0. The CRC starts from zero, so a sector full of zeros
    // gives 0, and a match there says little about how the file's checks were made.
    size_t right = 0;
    for (const teledisk_sector& s : walked.sectors) {
        if (s.judged && s.check != s.data_check)
            wrong.push_back(s);
        else if (s.judged && s.check != 0)
            ++right;
    }
    // Mismatches are reported only when the matches outnumber them: 700 right and 3 wrong give the
    // 3, while 3 and 3 give none.
    if (right <= wrong.size())
        wrong.clear();
    return wrong;
}

bool restore_checks(std::string& written, const std::vector<teledisk_sector>& wrong) {
    teledisk_file walked;
    if (!walk_teledisk(written, walked))
        return false;
    for (const teledisk_sector& w : wrong) {
        bool found = false;
        for (const teledisk_sector& s : walked.sectors) {
            if (s.track_cylinder == w.track_cylinder && s.track_head == w.track_head &&
                s.cylinder == w.cylinder && s.head == w.head && s.id == w.id) {
                // Byte 5 of a sector's header is its check. The search goes on after a match, so
                // sectors that repeat the same place and ID all receive it.
                written[s.header_at + 5] = static_cast<char>(w.check);
                found = true;
            }
        }
        // The sectors handled before this one are already patched, so after false `written` may be
        // partly changed.
        if (!found)
            return false;
    }
    return true;
}

} // namespace disks
