/*
 * Turns the bytes of a fuzz input into path and count arguments, and tells which error codes a
 * call may answer with. One byte picks either a table entry or a value built from the bytes after
 * it, so short inputs reach meaningful arguments while longer ones still reach odd ones. Once the
 * input is used up its bytes read as 0, which gives the empty path and a count of 0.
 */
#include "fat_image_calls.h"

#include <algorithm>
#include <initializer_list>
#include <string>

namespace {

// Paths that the seed images hold (see make_corpus), and some that they cannot: the index is
// the byte that a call names them by. A byte past the table makes a component of the bytes
// that follow it.
const fat::dos_path paths[] = {
    {},
    {"README.TXT"},
    {"IO.SYS"},
    {"BIG.BIN"},
    {"EMPTY.DAT"},
    {"DOCS"},
    {"DOCS", "NOTE.TXT"},
    {"DOCS", "OLD"},
    {"DOCS", "OLD", "DEEP.TXT"},
    {"NEW.TXT"},
    {"DOCS", "NEW.TXT"},
    {"DOCS", "OLD", "NEW.DAT"},
    {"DOCS", "F07.TXT"},
    {"DOCS", "..", "README.TXT"},
    {"..", "README.TXT"},
    {".", "BIG.BIN"},
    {"DOCS", "."},
    {"DOCS", "OLD", ".."},
    {"*.*"},
    {"DOCS", "*.*"},
    {"????????.???"},
    {"*"},
    {"DOCS", "OLD", "*.TXT"},
    {"DOCS", "F?.*"},
    {"README.TXT", "X"},
    {"NOPE", "NEW.TXT"},
    {"TOOLONGNAME.TXT"},
    {"A.B.C"},
    {"readme.txt"},
    {""},
    {"NAME."},
    {".."},
    {"."},
    {"\xE5X.TXT"},
    {"FUZZDISK"},
    {"DOCS", "OLD", "..", "..", "..", "IO.SYS"},
};
constexpr size_t path_count = sizeof paths / sizeof paths[0];

// Byte counts of reads and writes: around sectors and clusters.
const uint32_t counts[] = {0, 1, 3, 100, 511, 512, 513, 1024, 1500, 2048, 4096, 5000};

} // namespace

// Indexed by `call`, so the names must stay in the order of the enum.
const char* const call_names[] = {
    "open",      "create",          "close",          "read",           "write",
    "seek",      "remove",          "get attributes", "set attributes", "find first",
    "find next", "check directory", "set stamp",
};

// A code missing from a call's list counts as wrong for that call. seek_file has no case of its
// own and falls to the default: it may give no error at all.
bool may_give(call c, dos_error e) {
    auto any_of = [e](std::initializer_list<dos_error> codes) {
        return std::find(codes.begin(), codes.end(), e) != codes.end();
    };
    switch (c) {
    case open_file:
        return any_of({dos_file_not_found, dos_path_not_found, dos_access_denied,
                       dos_invalid_access, dos_general_failure});
    case create_file:
    case remove_file:
    case get_attributes:
    case set_attributes:
        return any_of(
            {dos_file_not_found, dos_path_not_found, dos_access_denied, dos_general_failure});
    case find_first:
    case find_next:
        return any_of(
            {dos_file_not_found, dos_path_not_found, dos_no_more_files, dos_general_failure});
    case check_directory:
        return any_of({dos_path_not_found, dos_general_failure});
    case close_file:
    case read_file:
    case write_file:
    case set_stamp:
        return any_of({dos_access_denied, dos_general_failure});
    default:
        return false;
    }
}

fat::dos_path call_bytes::path() {
    uint8_t pick = next();
    if (pick < path_count)
        return paths[pick];
    std::string odd;
    // The length is 0 to 12 bytes, and bytes past the end of the input come out as NULs. A pick of
    // 0x85 (133) takes 133 % 13 = 3 bytes and, its high bit being set, puts them under DOCS.
    for (int n = pick % 13; n > 0; --n)
        odd += static_cast<char>(next());
    if (pick & 0x80)
        return {"DOCS", odd};
    return {odd};
}

uint32_t call_bytes::count() {
    // With the high bit set, the other seven bits are the high byte of the count: 0x81 then 0x00
    // gives 256. Otherwise the pick wraps round the table of 12: 14 gives entry 2, a count of 3.
    uint8_t pick = next();
    if (pick & 0x80)
        return (pick & 0x7F) << 8 | next();
    return counts[pick % (sizeof counts / sizeof counts[0])];
}
