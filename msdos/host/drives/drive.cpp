/*
 * Looks drives up by letter in the settings, and walks the 26 letters to compare files, write
 * disks back and report failures. The two reporting loops share one table, so a drive named by one
 * is not named again by the other, though write_back_drives still returns false for it. Name
 * resolution parses first, then picks the drive from the parsed letter.
 */
#include "host/drives/drive.h"

#include <cstdio>

#include "host/host_dos.h"

drive* drive_of(uint8_t letter) {
    return letter < 26 ? settings().drives[letter].get() : nullptr;
}

bool keeps_a_drive(const file_identity& file) {
    for (uint8_t letter = 0; letter < 26; ++letter) {
        drive* d = drive_of(letter);
        if (d != nullptr && same_file(d->kept_in(), file))
            return true;
    }
    return false;
}

namespace {

// The drive behind each letter once it has been named as failed, so that it is named once.
const drive* named_as_failed[26];

void name_as_failed(uint8_t letter, const drive& d, const std::string& reason) {
    // Compared by address, so another drive under the same letter would still be named.
    if (named_as_failed[letter] == &d)
        return;
    named_as_failed[letter] = &d;
    std::fprintf(stderr, "msdos: MSDOS_DRIVE_%c=%s: %s; the file is as it was\n", 'A' + letter,
                 settings().drive_path[letter].c_str(), reason.c_str());
}

} // namespace

bool write_back_drives() {
    bool all = true;
    for (uint8_t letter = 0; letter < 26; ++letter) {
        drive* d = drive_of(letter);
        std::string reason;
        // A failure does not stop the loop, so the drives after it are still written back.
        if (d != nullptr && !d->write_back(reason)) {
            name_as_failed(letter, *d, reason);
            all = false;
        }
    }
    return all;
}

void report_drives_not_put_out() {
    for (uint8_t letter = 0; letter < 26; ++letter) {
        drive* d = drive_of(letter);
        std::string reason;
        if (d != nullptr && d->put_out_failed(reason))
            name_as_failed(letter, *d, reason);
    }
}

dos_error resolve_name(const char* dos_name, parsed_name& name, drive*& on) {
    if (dos_error e = parse_name(dos_name, name); e != dos_ok)
        return e;
    on = drive_of(name.drive);
    // An unmapped letter gives path not found, and leaves `on` null.
    return on != nullptr ? dos_ok : dos_path_not_found;
}

dos_error name_with_wildcard(drive& on, const parsed_name& name, dos_error nothing) {
    dos_error e = on.check_parent(name);
    return e != dos_ok ? e : nothing;
}

dos_error resolve_file_name(const char* dos_name, parsed_name& name, drive*& on) {
    if (dos_error e = resolve_name(dos_name, name, on); e != dos_ok)
        return e;
    // On this refusal `name` and `on` are already filled in.
    return name.device == dos_device::none ? dos_ok : dos_access_denied;
}
