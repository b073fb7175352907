// A TeleDisk file's comment record: ten bytes of its check, the text's length and a date, then
// the text, present when the file's header has the top bit of its byte 7. LibDsk writes the
// comment as it understands it (a byte from 80h on as FFh, lines apart by one NUL cut to the
// first, a month past 11 taken modulo 12), so a write-back puts the record read back in place.
#pragma once

#include <string>

namespace disks {

// The comment record of the TeleDisk file `file`, which holds together as one; empty when it
// has none.
std::string teledisk_comment_of(const std::string& file);

// The TeleDisk file `written` given the comment record `record` in place of its own, or none
// when `record` is empty, its header's flag and check made to agree; false when `written` is no
// TeleDisk file without advanced compression, or ends inside its comment record.
bool put_teledisk_comment(std::string& written, const std::string& record);

} // namespace disks
