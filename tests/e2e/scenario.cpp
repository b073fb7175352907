/*
 * Works out how a scenario's drives are laid out and builds the drive_file rows that the tables
 * list. Each builder ends up at a default drive_file, so whatever it leaves unset keeps the
 * struct's own default, such as attributes 20h for a link.
 */
#include "scenario.h"

#include <ostream>

void PrintTo(const scenario& s, std::ostream* os) {
    *os << s.name;
}

drive_kind kind_of_drive(const scenario& s, char drive) {
    // The first pair with the letter wins, so a later duplicate has no effect.
    for (const auto& [letter, kind] : s.drive_kinds)
        if (letter == drive)
            return kind;
    return s.drives_as;
}

bool is_container(drive_kind kind) {
    return kind == drive_kind::rainbow_imd || kind == drive_kind::pc_imd;
}

drive_file file(const std::string& path, const std::string& bytes, int64_t modified) {
    drive_file f;
    f.path = path;
    f.bytes = bytes;
    f.modified = modified;
    return f;
}

drive_file file_with_attributes(const std::string& path, const std::string& bytes,
                                uint8_t attributes) {
    drive_file f = file(path, bytes);
    f.attributes = attributes;
    return f;
}

drive_file read_only_file(const std::string& path, const std::string& bytes) {
    // 21h is read-only (01h) plus the archive bit (20h).
    return file_with_attributes(path, bytes, 0x21);
}

drive_file folder(const std::string& path) {
    drive_file f;
    f.path = path;
    f.folder = true;
    f.attributes = 0x10;
    return f;
}

drive_file symbolic_link(const std::string& path, const std::string& target) {
    drive_file f;
    f.path = path;
    f.link_to = target;
    return f;
}

drive_file hard_link(const std::string& path, const std::string& of) {
    // Both kinds of link keep their target in link_to; this flag alone tells them apart.
    drive_file f = symbolic_link(path, of);
    f.hard_link = true;
    return f;
}
