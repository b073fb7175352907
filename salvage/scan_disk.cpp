#include "scan_disk.h"

#include "buffers.h"
#include "cluster_map.h"
#include "directory_walk.h"
#include "disk_view.h"
#include "dos_calls.h"
#include "found_text.h"
#include "full_path.h"
#include "little_endian.h"
#include "name_characters.h"
#include "report.h"
#include "scan_listing.h"
#include "temp_file_shape.h"
#include "text.h"
#include "text_stream.h"

namespace {

disk_view disk;
full_path temp_path;
full_path folder_path;

// Room for the folder's full path, a backslash and FOUND999.TXT.
DOS_DATA dos_buffer<full_path_room + 13> found_path;
constexpr unsigned found_numbers = 1000;

// The state of a run: its drive, the free clusters, where FOUND files go and which number the
// next one tries.
struct scan {
    char letter;
    uint32_t free_clusters;
    const char* folder;
    unsigned next_number;
    bool listed_any;
    bool told_of_overflow;
};

char drive_of_temp_directory() {
    const char* t = temp_directory.bytes;
    if (t[0] != '\0' && t[1] == ':')
        return upper(t[0]);
    return static_cast<char>('A' + dos_get_current_drive());
}

// 1. A FOUND file goes to another drive than the one scanned.
bool folder_lies_elsewhere(const scan& s) {
    if (s.folder == nullptr)
        return true;
    // A folder whose full path cannot be known lies nowhere that could be checked.
    dos_error e = qualify_name(s.folder, folder_path);
    if (e == dos_ok && folder_path.text[0] == '\0')
        e = dos_path_not_found;
    if (e != dos_ok) {
        report_system_error(s.folder, e);
        return false;
    }
    if (folder_path.text[0] != s.letter)
        return true;
    report(s.folder, "lies on the drive scanned; name a folder on another drive");
    return false;
}

// 3. The clusters of the window from `first` on: in use, reached from a directory, lost.
bool map_clusters(scan& s, uint32_t first) {
    clear_cluster_map(disk, first);
    s.free_clusters = map_clusters_in_use(disk);
    if (disk.failed || !walk_directories(disk)) {
        report_drive(s.letter, "cannot be read as a disk");
        return false;
    }
    mark_lost_chain_members(disk);
    return !disk.failed;
}

// 2. The drive read as a disk.
bool open_the_disk(scan& s) {
    switch (open_disk(static_cast<uint8_t>(s.letter - 'A'), disk)) {
    case disk_opening::not_a_disk:
        report_drive(s.letter, "is not a disk; only a disk can be scanned");
        return false;
    case disk_opening::unreadable:
        report_drive(s.letter, "cannot be read as a disk");
        return false;
    case disk_opening::opened:
        break;
    }
    return true;
}

// The files go where the check found the folder: by its full path, which always fits.
void set_found_path(const char* folder, unsigned number) {
    size_t n = 0;
    for (; folder[n] != '\0'; ++n)
        found_path.bytes[n] = folder[n];
    if (n > 0 && !is_separator(folder[n - 1]) && folder[n - 1] != ':')
        found_path.bytes[n++] = '\\';
    const char* name = "FOUND000.TXT";
    for (size_t i = 0; name[i] != '\0'; ++i)
        found_path.bytes[n + i] = name[i];
    found_path.bytes[n + 5] = static_cast<char>('0' + number / 100);
    found_path.bytes[n + 6] = static_cast<char>('0' + number / 10 % 10);
    found_path.bytes[n + 7] = static_cast<char>('0' + number % 10);
    found_path.bytes[n + 12] = '\0';
}

// The name part of found_path.
const char* found_name() {
    size_t n = text_length(found_path.bytes);
    return found_path.bytes + (n - 12);
}

// Writes the text to the next free FOUNDnnn.TXT of the folder; gives its name, or "" after a
// failure, which is reported.
const char* write_found_file(scan& s, found_text& text) {
    dos_result created{0, dos_file_exists};
    while (s.next_number < found_numbers) {
        set_found_path(folder_path.text, s.next_number++);
        created = dos_create_new(name_of(found_path.bytes), 0);
        if (created.error != dos_file_exists)
            break;
    }
    if (!created.ok()) {
        report_system_error(found_path.bytes, created.error);
        return "";
    }
    if (dos_error e = write_text(disk, text, created.value); e != dos_ok) {
        report_system_error(found_path.bytes, e);
        return "";
    }
    return found_name();
}

void list_found(scan& s, found_text& text) {
    const char* file = s.folder != nullptr ? write_found_file(s, text) : nullptr;
    put_found_line(text, file);
    s.listed_any = true;
}

// How many clusters the chain from `first` has, counted up to `limit` and one more.
uint32_t chain_length(uint32_t first, uint32_t limit) {
    uint32_t count = 0;
    for (uint32_t c = first; c != 0 && count <= limit; c = next_cluster(disk, c))
        ++count;
    return count;
}

// A temp file's entry whose chain holds more than its size, or a deleted one whose first
// cluster and size remain: its text, if it is one, dated by the entry.
void look_at_entry(scan& s, const uint8_t* entry) {
    uint32_t first = entry_cluster(disk, entry);
    uint32_t size = little_endian_long(entry + directory_entry::file_size);
    uint8_t a = entry[directory_entry::attributes];
    if (!is_cluster(disk, first) || a == directory_entry::long_name ||
        (a & (attribute::volume | attribute::directory)) != 0 || is_dated_head(first))
        return;
    found_text text{};
    entry_name(entry, text.name);
    bool deleted = entry[0] == directory_entry::deleted;
    text_source source = chain_from(disk, first);
    if (deleted) {
        text.name[0] = 'Z';
        if (size == 0 || !has_temp_file_shape(text.name))
            return;
        text.name[0] = '?';
        text.place = text_place::deleted;
        if (is_free(first))
            source = free_clusters_from(first, s.free_clusters);
    } else {
        uint32_t sized = (size + disk.cluster_bytes - 1) / disk.cluster_bytes;
        if (!has_temp_file_shape(text.name) || chain_length(first, sized) <= sized)
            return;
        text.place = text_place::past_size;
    }
    text.dated = true;
    text.time = little_endian_word(entry + directory_entry::time);
    text.date = little_endian_word(entry + directory_entry::date);
    if (!find_text(disk, source, text))
        return;
    if (!keep_dated_find(text) && !s.told_of_overflow) {
        report_drive(s.letter, "more than 32 texts in the temp directory; the rest are not "
                               "listed by their entries");
        s.told_of_overflow = true;
    }
}

// 4. The temp directory's entries, walked to from the root by the names of its full path.
void look_in_temp_directory(scan& s) {
    const char* t = temp_directory.bytes[0] != '\0' ? temp_directory.bytes : ".";
    if (dos_error e = qualify_name(temp_directory.bytes, temp_path); e != dos_ok) {
        report_system_error(t, e);
        return;
    }
    directory_place place{};
    if (temp_path.text[0] != s.letter || !find_directory(disk, temp_path.text + 3, place))
        return;
    directory_cursor c = open_directory(place);
    // The texts' reads leave the directory's sector in its buffer.
    while (const uint8_t* entry = next_entry(disk, c))
        look_at_entry(s, entry);
}

// 6. Every lost chain's head and every free cluster that begins a text, in cluster order: those
// of the cluster map's window.
void look_at_clusters(scan& s) {
    for (uint32_t c = mapped_first(); c <= mapped_last(); ++c) {
        bool lost = is_lost_head(c);
        if ((!lost && !is_free(c)) || is_dated_head(c))
            continue;
        found_text text{};
        text.place = lost ? text_place::lost_chain : text_place::free_clusters;
        if (find_text(disk, lost ? chain_from(disk, c) : free_clusters_from(c, s.free_clusters),
                      text))
            list_found(s, text);
    }
}

} // namespace

void scan_disk(const char* folder) {
    scan s{drive_of_temp_directory(), 0, folder, 0, false, false};

    // 1. Where FOUND files would go, 2. the disk.
    if (!folder_lies_elsewhere(s) || !open_the_disk(s))
        return;

    // 3. Its clusters, a window of them at a time (the whole of a FAT12 or FAT16 volume): for
    // each window the FAT is read and the directories walked again.
    clear_dated_finds();
    for (uint32_t first = 2; first <= disk.highest_cluster; first = mapped_last() + 1) {
        if (!map_clusters(s, first))
            return;
        // 4. The temp directory's entries, 5. listed newest first.
        if (first == 2) {
            look_in_temp_directory(s);
            for (int i = 0; i < dated_finds(); ++i)
                list_found(s, dated_find(i));
        }
        // 6. The lost chains and the free clusters of the window.
        look_at_clusters(s);
    }

    text_stream& out = console_output();
    if (!s.listed_any)
        put_nothing_found(s.letter);
    if (dos_error error = flush(out); error != dos_ok)
        report_system_error("standard output", error);
}
