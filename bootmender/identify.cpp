#include "identify.h"

#include "dos_services.h"
#include "io_sys.h"
#include "text_stream.h"

namespace {

struct candidate {
    int32_t offset;
    int32_t release_version;
};

// Where each affected release keeps the pair, in the order they are tried.
constexpr candidate candidate_table[] = {
    {0x118F, 205},
    {0x13DA, 211},
    {0x1469, 310},
};

constexpr uint8_t unpatched_first = 0x56;
constexpr uint8_t unpatched_second = 0xAC;

enum class pair_class { unpatched, patched, unrecognised };

// The two bytes at a candidate's offset, as read.
struct byte_pair {
    uint8_t first;
    uint8_t second;
    bool has_second; // false when the file ends right after the first byte
};

byte_pair read_byte_pair() {
    byte_pair pair{};
    if (!read_io_sys_byte(pair.first, failure_place::reading_byte_pair))
        end_with_file_error(file_error::end_of_file, failure_place::reading_byte_pair);
    pair.has_second = read_io_sys_byte(pair.second, failure_place::reading_byte_pair);
    return pair;
}

pair_class classify_byte_pair(const byte_pair& pair) {
    if (!pair.has_second)
        return pair_class::unrecognised;
    if (pair.first == unpatched_first && pair.second == unpatched_second)
        return pair_class::unpatched;
    if (pair.first == unpatched_second && pair.second == unpatched_first)
        return pair_class::patched;
    return pair_class::unrecognised;
}

void warn_on_release_mismatch(const byte_pair& pair, int32_t release_version) {
    if (classify_byte_pair(pair) == pair_class::unrecognised ||
        release_version == get_dos_version_number())
        return;
    text_stream& out = console_output();
    put_string(out, "Strange, this IO.SYS is for MS-DOS ");
    put_two_decimals(out, static_cast<uint32_t>(release_version), 3);
    put_string(out, " ... I'll attempt to patch it anyway.\n");
}

// Both bytes in one write, the pair lying within one sector. Should MS-DOS take the first
// alone, the pair as delivered is written back before the run ends: a half patched pair is
// one that no later run can identify.
void apply_patch(int32_t offset) {
    if (write_io_sys_pair(unpatched_second, unpatched_first, failure_place::writing_patch))
        return;
    if (!rewrite_io_sys_pair(offset, unpatched_first, unpatched_second))
        end_half_patched(offset);
    end_with_file_error(file_error::disc_write_error, failure_place::writing_patch);
}

bool try_candidate(int32_t offset, int32_t release_version) {
    bool found = true;
    position_io_sys(offset, failure_place::seeking_byte_pair);
    const byte_pair pair = read_byte_pair();
    warn_on_release_mismatch(pair, release_version);
    switch (classify_byte_pair(pair)) {
    case pair_class::unpatched:
        position_io_sys(offset, failure_place::seeking_patch);
        apply_patch(offset);
        put_string(console_output(), "\n Fixed! \n");
        break;
    case pair_class::patched:
        put_string(console_output(), "\nThis file has already been patched!\n");
        break;
    case pair_class::unrecognised:
        found = false;
        break;
    }
    return found;
}

} // namespace

bool identify_and_patch() {
    for (const candidate& c : candidate_table)
        if (try_candidate(c.offset, c.release_version))
            return true;
    return false;
}
