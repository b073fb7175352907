/*
 * Builds FAT disk images holding a text editor's temp files, damages them as a crash or a deletion
 * would, and works out the listing that a scan of the disk should print. Files go on through
 * mtools; sizes, first clusters and FAT entries are then changed by patching bytes at offsets
 * derived from the boot sector. Each put keeps a copy of the file's bytes, from which the expected
 * block counts and first line are later computed, so the damage does not disturb them. The
 * damaging methods read a file's cluster chain before they touch its entry, because the chain is
 * found through that entry. What they return is sorted and formatted by the listing functions.
 */
#include "crash_images.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <utime.h>

#include "container_image.h"
#include "drives.h"
#include "image_drives.h"
#include "rainbow_image.h"
#include "temp_file_builder.h"

namespace fs = std::filesystem;

namespace {

// Block numbers in a temp file count units of this size from the file's start; block 0 holds the
// table itself, so text begins at block 1.
constexpr uint32_t block_size = 1024;
constexpr size_t entry_size = 32;
// Characters of a text's first line that a listing shows; the rest is cut off.
constexpr size_t shown_room = 40;

// Little-endian. The casts keep a byte from 80h on from being sign-extended where char is signed,
// and at() throws when the word runs past the end.
uint32_t word_at(const std::string& bytes, size_t at) {
    return static_cast<uint8_t>(bytes.at(at)) | static_cast<uint8_t>(bytes.at(at + 1)) << 8;
}

// Low word first: the bytes 78 56 34 12 give 12345678h.
uint32_t dword_at(const std::string& bytes, size_t at) {
    return word_at(bytes, at) | word_at(bytes, at + 2) << 16;
}

// The inverse of word_at: 1234h becomes 34 12. Bits above the sixteenth are dropped, so a
// doubleword takes two calls.
std::string word_bytes(uint32_t word) {
    return {static_cast<char>(word & 0xFF), static_cast<char>(word >> 8 & 0xFF)};
}

// The block numbers in the order of the text. Word 0 is not a block number and is skipped; the
// first zero word ends the table, so whatever stands behind it is ignored.
std::vector<uint16_t> table_of(const std::string& temp_file) {
    std::vector<uint16_t> table;
    for (size_t i = 1; i < 512; ++i) {
        uint32_t word = word_at(temp_file, 2 * i);
        if (word == 0)
            break;
        table.push_back(static_cast<uint16_t>(word));
    }
    return table;
}

// Text longer than the width comes back whole, so a long value pushes the later columns to the
// right instead of losing characters.
std::string padded(std::string text, size_t width) {
    if (text.size() < width)
        text.append(width - text.size(), ' ');
    return text;
}

void must(const tool_result& r, const std::string& what) {
    if (r.status != 0)
        throw std::runtime_error(what + " failed: " + r.output);
}

// "TMP/ZOR70000.002" as mtools names it.
std::string mtools_name(const std::string& path) {
    return shell_quoted("::/" + path);
}

// The 11 bytes of an 8.3 name as an entry holds it.
std::string entry_name(const std::string& name) {
    // "ZOR70000.002" becomes "ZOR70000002", and a folder "TMP" becomes "TMP" with eight spaces. A
    // part longer than 8 or 3 characters is not cut, and such a name matches no entry.
    size_t dot = name.find('.');
    std::string base = name.substr(0, dot);
    std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
    std::string packed = padded(base, 8) + padded(extension, 3);
    for (char& c : packed)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return packed;
}

// The name of an entry as a listing writes it: "ZOR70000.002", E5h as '?'.
std::string shown_name(const std::string& entry) {
    std::string base = entry.substr(0, 8);
    std::string extension = entry.substr(8, 3);
    // For a part that is all spaces the search gives npos, and npos + 1 wraps to 0, so the whole
    // part is erased as intended.
    base.erase(base.find_last_not_of(' ') + 1);
    extension.erase(extension.find_last_not_of(' ') + 1);
    std::string name = extension.empty() ? base : base + "." + extension;
    // Deletion overwrites the first letter with E5h, so the letter cannot be recovered from the
    // entry.
    if (!name.empty() && static_cast<uint8_t>(name[0]) == 0xE5)
        name[0] = '?';
    return name;
}

// The date word holds years since 1980 in 7 bits, the month in 4 and the day in 5; the time word
// counts seconds in twos. Date 5B98h with time 6000h gives "2025-12-24 12:00:00". The result is 19
// characters wide, the width that scan_line leaves blank for a text without a date.
std::string stamp_of(const std::string& entry) {
    uint32_t time = word_at(entry, 22);
    uint32_t date = word_at(entry, 24);
    char text[64];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", 1980 + (date >> 9),
                  date >> 5 & 0x0F, date & 0x1F, time >> 11, time >> 5 & 0x3F, (time & 0x1F) * 2);
    return text;
}

// "TMP/ZOR70000.002" gives two parts. Because the loop also runs at the path's very end, an empty
// path or a trailing slash gives an empty last part.
std::vector<std::string> components(const std::string& path) {
    std::vector<std::string> parts;
    size_t at = 0;
    while (at <= path.size()) {
        size_t end = std::min(path.find('/', at), path.size());
        parts.push_back(path.substr(at, end - at));
        at = end + 1;
    }
    return parts;
}

} // namespace

// FAT32 keeps the top four bits of an entry for other uses, so they are masked off. Any width
// other than 32 or 16 is read as FAT12.
uint32_t entry_in(const std::string& fat, uint32_t cluster, unsigned bits) {
    if (bits == 32)
        return dword_at(fat, cluster * 4) & 0x0FFFFFFF;
    if (bits == 16)
        return word_at(fat, cluster * 2);
    // Two FAT12 entries share three bytes. With 05 F0 FF at offset 6, cluster 4 reads F005h and
    // keeps the low 12 bits, 005h; cluster 5 reads FFF0h at offset 7 and keeps the high 12, FFFh.
    uint32_t pair = word_at(fat, cluster * 3 / 2);
    return cluster % 2 == 0 ? pair & 0x0FFF : pair >> 4;
}

// Blocks are joined in the table's order, not the file's. Within a block the text ends at the
// first NUL; a block without one counts in full. A listed block that starts beyond the file's end
// makes substr throw.
std::string text_of_temp_file(const std::string& temp_file) {
    std::string text;
    for (uint16_t block : table_of(temp_file)) {
        std::string bytes = temp_file.substr(uint64_t{block} * block_size, block_size);
        text += bytes.substr(0, bytes.find('\0'));
    }
    return text;
}

// The first line that holds more than spaces, tabs and carriage returns, or an empty string if
// there is none.
std::string shown_first_line(const std::string& text) {
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        bool ended = end != std::string::npos;
        std::string line = text.substr(at, (ended ? end : text.size()) - at);
        at = ended ? end + 1 : text.size();
        if (line.find_first_not_of(" \t\r") == std::string::npos)
            continue;
        // The carriage return is dropped as part of a line end, so a last line without a newline
        // keeps it and shows it as a dot. A longer line needs no such step: with 40 characters and
        // a carriage return, the cut below removes it.
        if (ended && line.size() <= shown_room && line.back() == '\r')
            line.pop_back();
        line = line.substr(0, shown_room);
        // Bytes outside 20h to 7Eh would upset the columns or the terminal. An escape before
        // "Subject:" shows as ".Subject:".
        for (char& c : line)
            if (static_cast<uint8_t>(c) < 0x20 || static_cast<uint8_t>(c) >= 0x7F)
                c = '.';
        return line;
    }
    return "";
}

// One line of the expected listing, compared byte for byte, so widths and the two-space gaps
// matter. The file name's column appears when a name is given. The column for the place is 29
// wide, just enough for "past the size of ZOR70000.002".
std::string scan_line(const planted_text& t, const std::string& found_file) {
    char cluster[16];
    std::snprintf(cluster, sizeof cluster, "%5u", t.first_cluster);
    std::string blocks = std::to_string(t.found) + "/" + std::to_string(t.listed) + " blocks";
    std::string line =
        std::string(cluster) + "  " + (t.stamp.empty() ? std::string(19, ' ') : t.stamp) + "  " +
        padded(blocks, 14) + "  " + padded(t.found == t.listed ? "complete" : "cut", 8);
    if (!found_file.empty())
        line += "  " + padded(found_file, 12);
    return line + "  " + padded(t.where, 29) + "  " + t.first_line + "\r\n";
}

// Dated texts come first, newest at the top, then the undated ones; ties go by first cluster.
// Stamps can be compared as strings because their fields run from year to second with leading
// zeros.
std::vector<planted_text> in_listing_order(std::vector<planted_text> texts) {
    std::stable_sort(texts.begin(), texts.end(), [](const planted_text& a, const planted_text& b) {
        if (a.stamp.empty() != b.stamp.empty())
            return !a.stamp.empty();
        if (!a.stamp.empty() && a.stamp != b.stamp)
            return a.stamp > b.stamp;
        return a.first_cluster < b.first_cluster;
    });
    return texts;
}

std::string scan_listing(const std::vector<planted_text>& texts, char drive) {
    if (texts.empty())
        return std::string("no text found on drive ") + drive + ":\r\n";
    std::string listing;
    for (const planted_text& t : in_listing_order(texts))
        listing += scan_line(t);
    return listing;
}

// The root directory's region follows the reserved sectors and all FAT copies. On FAT32 it has no
// entries, so this is also where the clusters begin.
uint64_t volume_layout::root_offset() const {
    return uint64_t{reserved_sectors + fat_count * fat_sectors} * sector_size;
}

uint64_t volume_layout::data_offset() const {
    return root_offset() + uint64_t{root_entries} * entry_size;
}

// Clusters are numbered from 2. A smaller number would wrap round in the unsigned subtraction, so
// callers must rule it out first.
uint64_t volume_layout::cluster_offset(uint32_t cluster) const {
    return data_offset() + uint64_t{cluster - 2} * cluster_size;
}

volume_layout layout_of(const std::string& boot) {
    // Zeroed at the start, so root_cluster stays 0 on FAT12 and FAT16; entry_offset tells the two
    // kinds of root directory apart by that.
    volume_layout v{};
    v.sector_size = word_at(boot, 0x0B);
    v.cluster_size = v.sector_size * static_cast<uint8_t>(boot.at(0x0D));
    v.reserved_sectors = word_at(boot, 0x0E);
    v.fat_count = static_cast<uint8_t>(boot.at(0x10));
    v.root_entries = word_at(boot, 0x11);
    // A volume with too many sectors for 16 bits has zero in the word and its count in the
    // doubleword at 20h.
    v.total_sectors = word_at(boot, 0x13) != 0 ? word_at(boot, 0x13) : dword_at(boot, 0x20);
    v.fat_sectors = word_at(boot, 0x16);
    // FAT32's block: sectors per FAT in a doubleword at 24h, the root's cluster at 2Ch.
    if (v.fat_sectors == 0) {
        v.fat_sectors = dword_at(boot, 0x24);
        v.root_cluster = dword_at(boot, 0x2C);
    }
    // Has to come before the divisions below, which would otherwise divide by zero on a sector
    // without parameters.
    if (v.sector_size == 0 || v.cluster_size == 0)
        throw std::runtime_error("no parameter block");
    // For a 1.44 MB diskette: 2880 sectors less 1 reserved, 18 of FATs and 14 of root directory
    // leave 2847. At one sector per cluster that is 2847 clusters, below 4085, hence FAT12.
    uint64_t data_sectors = v.total_sectors - v.data_offset() / v.sector_size;
    v.clusters = static_cast<uint32_t>(data_sectors * v.sector_size / v.cluster_size);
    // The number of clusters alone decides the FAT's width; the type name in the boot sector is
    // not consulted.
    v.fat_bits = v.clusters < 4085 ? 12 : v.clusters < 65525 ? 16 : 32;
    return v;
}

// The layout is read from the image that the first member has made, so image_ must be declared
// before layout_ in the class. It is read once and does not follow later changes to the boot
// sector.
crash_disk::crash_disk(const image_kind& kind)
    : image_(kind), layout_(layout_of(read_bytes(image_.path(), image_.volume_offset(), 512))),
      kind_(kind) {}

void crash_disk::make_folder(const std::string& path) {
    must(image_.mtools("mmd", mtools_name(path)), "mmd " + path);
}

// `modified` counts seconds from base_time(). The time is set on the host's copy and mcopy's -m
// carries it into the entry, from which the expected stamp is read back. The bytes are remembered
// after the copy has succeeded.
void crash_disk::put(const std::string& path, const std::string& bytes, int64_t modified) {
    std::string host = image_.folder() + "/put.bin";
    write_bytes(host, bytes);
    time_t when = static_cast<time_t>(base_time() + modified);
    struct utimbuf times {
        when, when
    };
    utime(host.c_str(), &times);
    must(image_.mtools("mcopy -m -o", shell_quoted(host) + " " + mtools_name(path)),
         "mcopy " + path);
    files_[path] = bytes;
}

// Puts many files on with a single mcopy, naming them in the given order. The staging folder is
// emptied first so that nothing from an earlier call is left in it.
void crash_disk::put_all(const std::string& folder,
                         const std::vector<std::pair<std::string, std::string>>& files) {
    fs::path staged = fs::path(image_.folder()) / "staged";
    fs::remove_all(staged);
    fs::create_directories(staged);
    std::string sources;
    for (const auto& [name, bytes] : files) {
        write_bytes((staged / name).string(), bytes);
        sources += shell_quoted((staged / name).string()) + " ";
        files_[folder + "/" + name] = bytes;
    }
    must(image_.mtools("mcopy -o", sources + mtools_name(folder + "/")), "mcopy into " + folder);
    fs::remove_all(staged);
}

// mdel frees the clusters and marks the entries but leaves the data in place. The bytes in files_
// stay too, so a deleted file can still be described.
void crash_disk::remove(const std::vector<std::string>& paths) {
    std::string names;
    for (const std::string& path : paths)
        names += mtools_name(path) + " ";
    must(image_.mtools("mdel", names), "mdel");
}

// The file's clusters in chain order; "<3-5> <9>" gives 3, 4, 5, 9. mshowfat starts from the
// directory entry, so this must run before the entry's first cluster is cleared or the file
// deleted.
std::vector<uint32_t> crash_disk::clusters(const std::string& path) const {
    // mshowfat: "::/TMP/ZOR70000.002 <3-5> <9-79>"
    tool_result r = image_.mtools("mshowfat", mtools_name(path));
    must(r, "mshowfat " + path);
    std::vector<uint32_t> chain;
    for (size_t at = r.output.find('<'); at != std::string::npos; at = r.output.find('<', at)) {
        size_t end = r.output.find('>', at);
        std::string run = r.output.substr(at + 1, end - at - 1);
        size_t dash = run.find('-');
        uint32_t first = static_cast<uint32_t>(std::stoul(run.substr(0, dash)));
        uint32_t last = dash == std::string::npos
                            ? first
                            : static_cast<uint32_t>(std::stoul(run.substr(dash + 1)));
        for (uint32_t c = first; c <= last; ++c)
            chain.push_back(c);
        at = end;
    }
    return chain;
}

// Reads the first FAT copy from the image at each call, so it sees what mtools or a patch has just
// changed.
uint32_t crash_disk::fat_entry(uint32_t cluster) const {
    return entry_in(image_.fat_copy(0), cluster, layout_.fat_bits);
}

// The high word at offset 20 belongs to the cluster number on FAT32; on the smaller FATs it is
// ignored, whatever it holds.
uint32_t crash_disk::first_cluster_of(const std::string& entry) const {
    uint32_t high = layout_.fat_bits == 32 ? word_at(entry, 20) : 0;
    return word_at(entry, 26) | high << 16;
}

// Gives all the listed clusters the same value, editing the first FAT copy in memory. On FAT12 the
// value must fit in 12 bits, as nothing masks it before it is joined with the neighbouring entry.
void crash_disk::set_fat_entries(const std::vector<uint32_t>& clusters, uint32_t value) {
    std::string fat = image_.fat_copy(0);
    for (uint32_t cluster : clusters) {
        if (layout_.fat_bits == 32) {
            // The top four bits are not part of the cluster number and are kept as found.
            uint32_t kept = dword_at(fat, cluster * 4) & 0xF0000000;
            uint32_t entry = kept | (value & 0x0FFFFFFF);
            fat.replace(cluster * 4, 4, word_bytes(entry & 0xFFFF) + word_bytes(entry >> 16));
            continue;
        }
        if (layout_.fat_bits == 16) {
            fat.replace(cluster * 2, 2, word_bytes(value));
            continue;
        }
        size_t at = cluster * 3 / 2;
        uint32_t pair = word_at(fat, at);
        // The word also covers four bits of a neighbouring entry, which must survive. For cluster
        // 5 the word at offset 7 has the top of cluster 4's entry in its low four bits; they are
        // kept and the value goes above them.
        pair = cluster % 2 == 0 ? (pair & 0xF000) | value : (pair & 0x000F) | value << 4;
        fat.replace(at, 2, word_bytes(pair));
    }
    // The edited table goes to every copy, so that the copies agree whichever one a reader uses.
    for (uint32_t copy = 0; copy < layout_.fat_count; ++copy)
        image_.patch(uint64_t{layout_.reserved_sectors + copy * layout_.fat_sectors} *
                         layout_.sector_size,
                     fat);
}

// Walks the path one directory at a time and returns the entry's offset from the volume's start,
// which is what patch is given here; a read from the image file must add volume_offset(). A
// deleted entry is found too, if no live one has the name.
uint64_t crash_disk::entry_offset(const std::string& path) const {
    std::vector<std::string> names = components(path);
    // The regions of the directory in hand: the root region, else its clusters, offsets from
    // the volume's start.
    std::vector<std::pair<uint64_t, uint64_t>> regions;
    auto add_chain = [&](uint32_t cluster) {
        // An end mark or a free entry lies outside the valid clusters and stops the walk: on a
        // 1.44 MB diskette FFFh is above the highest cluster, 2848. The count stops a chain that
        // loops.
        for (unsigned n = 0; cluster >= 2 && cluster < layout_.clusters + 2 && n < 65536; ++n) {
            regions.push_back({layout_.cluster_offset(cluster), layout_.cluster_size});
            cluster = fat_entry(cluster);
        }
    };
    if (layout_.root_cluster != 0)
        add_chain(layout_.root_cluster);
    else
        regions.push_back({layout_.root_offset(), uint64_t{layout_.root_entries} * entry_size});
    uint64_t volume = image_.volume_offset();
    for (size_t depth = 0; depth < names.size(); ++depth) {
        std::string wanted = entry_name(names[depth]);
        // Zero can stand for "not found" because the boot sector occupies offset 0.
        uint64_t live = 0;
        uint64_t deleted = 0;
        bool ended = false;
        for (const auto& [offset, size] : regions) {
            std::string bytes = read_bytes(image_.path(), volume + offset, size);
            for (size_t at = 0; at + entry_size <= bytes.size() && !ended; at += entry_size) {
                std::string e = bytes.substr(at, entry_size);
                // A zero first byte means that no entry follows, so the flag also ends the search
                // in the directory's remaining clusters.
                ended = e[0] == '\0';
                // Entries with these four attribute bits set hold pieces of a long name, not an
                // 8.3 name to compare.
                bool long_name = (e[11] & 0x0F) == 0x0F;
                if (ended || long_name)
                    continue;
                if (live == 0 && e.substr(0, 11) == wanted)
                    live = offset + at;
                // The first letter is gone, so the other ten characters have to do. Deleted files
                // whose names differ in the first letter alone look the same here, and the
                // earliest one is taken.
                if (deleted == 0 && static_cast<uint8_t>(e[0]) == 0xE5 &&
                    e.substr(1, 10) == wanted.substr(1))
                    deleted = offset + at;
            }
        }
        // A live file wins over a deleted one of the same name, wherever the two stand in the
        // directory.
        uint64_t found = live != 0 ? live : deleted;
        if (found == 0)
            throw std::runtime_error("no entry of " + path + " on the image");
        if (depth + 1 == names.size())
            return found;
        // The entry found is a folder with more of the path below it, so the next round searches
        // its clusters.
        regions.clear();
        add_chain(first_cluster_of(read_bytes(image_.path(), volume + found, entry_size)));
    }
    throw std::logic_error("an empty path");
}

std::string crash_disk::entry(const std::string& path) const {
    return read_bytes(image_.path(), image_.volume_offset() + entry_offset(path), entry_size);
}

// The size is the doubleword at offset 28. The FAT is untouched, so the file's clusters stay
// allocated whatever the new size says.
void crash_disk::set_size(const std::string& path, uint32_t size) {
    std::string bytes = word_bytes(size & 0xFFFF) + word_bytes(size >> 16);
    image_.patch(entry_offset(path) + 28, bytes);
}

// With 0 the chain stays in the FAT but no entry leads to it any more. The high word is written on
// FAT32 alone.
void crash_disk::set_first_cluster(const std::string& path, uint32_t cluster) {
    uint64_t at = entry_offset(path);
    image_.patch(at + 26, word_bytes(cluster & 0xFFFF));
    if (layout_.fat_bits == 32)
        image_.patch(at + 20, word_bytes(cluster >> 16));
}

// What a scan should report of a temp file. The contents come from files_, not from the disk, so
// this works after the damage; the stamp does come from the entry, which must still be there when
// `dated` is set.
planted_text crash_disk::described(const std::string& path, uint32_t first_cluster,
                                   std::string where, bool dated, uint32_t clusters_kept) const {
    auto known = files_.find(path);
    if (known == files_.end())
        throw std::logic_error(path + " was not put on the disk");
    planted_text t;
    t.first_cluster = first_cluster;
    t.where = std::move(where);
    t.temp_file = known->second;
    if (dated)
        t.stamp = stamp_of(entry(path));
    // A block counts as found when it lies wholly within the kept clusters. With 4096 bytes kept,
    // block 3 ends at 4096 and counts, while block 4 would end at 5120 and does not.
    uint64_t held = uint64_t{clusters_kept} * layout_.cluster_size;
    for (uint16_t block : table_of(t.temp_file)) {
        ++t.listed;
        t.found += (uint64_t{block} + 1) * block_size <= held ? 1 : 0;
    }
    // Taken from the whole text, so it is right as long as the kept clusters include the block
    // with the first line.
    t.first_line = shown_first_line(text_of_temp_file(t.temp_file));
    return t;
}

// Changes the size field alone. The chain keeps all its clusters, so every block it holds is still
// to be found, and the entry still gives the date and name.
planted_text crash_disk::past_the_size(const std::string& path, uint32_t size) {
    std::vector<uint32_t> chain = clusters(path);
    set_size(path, size);
    std::string name = shown_name(entry(path));
    return described(path, chain.at(0), "past the size of " + name, true,
                     static_cast<uint32_t>(chain.size()));
}

// A cut that keeps every cluster: the last one gets an end mark again and none is freed.
planted_text crash_disk::lost_chain(const std::string& path) {
    return cut_chain(path, static_cast<uint32_t>(clusters(path).size()));
}

// Leaves the entry as an empty file and the first `kept` clusters as a chain without an owner. The
// text is described without a date because the entry no longer leads to it.
planted_text crash_disk::cut_chain(const std::string& path, uint32_t kept) {
    std::vector<uint32_t> chain = clusters(path);
    if (kept == 0 || kept > chain.size())
        throw std::logic_error("a lost chain keeps at least its first cluster");
    set_first_cluster(path, 0);
    set_size(path, 0);
    // The end mark for the FAT's width. Without it the last kept cluster would still point to one
    // that is freed below.
    set_fat_entries({chain[kept - 1]}, layout_.fat_bits == 32   ? 0x0FFFFFFF
                                       : layout_.fat_bits == 16 ? 0xFFFF
                                                                : 0xFFF);
    set_fat_entries(std::vector<uint32_t>(chain.begin() + kept, chain.end()), 0);
    return described(path, chain[0], "lost chain", false, kept);
}

namespace {

// The free clusters from `first` on, in cluster order, wrapping to cluster 2 once, as MS-DOS
// allocates a file's clusters and as a scan must follow them.
std::vector<uint32_t> free_clusters_from(const crash_disk& disk, uint32_t first, size_t count) {
    // Gives fewer than `count` clusters when the disk has too few free, which makes the comparison
    // in expect_free_run fail.
    std::vector<uint32_t> run;
    std::string fat = disk.image().fat_copy(0);
    unsigned bits = disk.layout().fat_bits;
    uint32_t highest = disk.layout().clusters + 1;
    for (uint32_t c = first; c <= highest && run.size() < count; ++c)
        if (entry_in(fat, c, bits) == 0)
            run.push_back(c);
    for (uint32_t c = 2; c < first && run.size() < count; ++c)
        if (entry_in(fat, c, bits) == 0)
            run.push_back(c);
    return run;
}

// Call it once the chain is free in the FAT, as clusters still in use are passed over. A file on
// 3-5 and 9 while 6 is free fails: the free run from 3 goes 3, 4, 5, 6, and a scan that follows it
// would not meet the text in order.
void expect_free_run(const crash_disk& disk, const std::vector<uint32_t>& chain,
                     const std::string& path) {
    if (free_clusters_from(disk, chain.at(0), chain.size()) != chain)
        throw std::logic_error("the clusters of " + path +
                               " are not the free clusters that follow its first");
}

} // namespace

// Frees the whole chain and clears the entry, so neither the FAT nor the directory shows where the
// text was.
planted_text crash_disk::in_free_clusters(const std::string& path) {
    std::vector<uint32_t> chain = clusters(path);
    set_first_cluster(path, 0);
    set_size(path, 0);
    set_fat_entries(chain, 0);
    expect_free_run(*this, chain, path);
    return described(path, chain[0], "free clusters", false, static_cast<uint32_t>(chain.size()));
}

planted_text crash_disk::deleted(const std::string& path) {
    std::vector<uint32_t> chain = clusters(path);
    remove({path});
    std::string e = entry(path);
    // The deleted entry must still hold the first cluster, since the expected line names that
    // cluster and the scan is expected to connect the text with this entry.
    if (static_cast<uint8_t>(e[0]) != 0xE5 || first_cluster_of(e) != chain[0])
        throw std::logic_error("mdel left the entry of " + path + " otherwise than MS-DOS does");
    expect_free_run(*this, chain, path);
    return described(path, chain[0], "deleted " + shown_name(e), true,
                     static_cast<uint32_t>(chain.size()));
}

// The clusters stay allocated without an owner. Nothing is returned, because the files treated
// this way are decoys that no listing should show.
void crash_disk::lose(const std::string& path) {
    set_first_cluster(path, 0);
    set_size(path, 0);
}

// The raw form is the image itself, so a program that writes to it changes this disk. The other
// forms are copies made at the call; later changes to the disk do not reach them.
std::string crash_disk::drive_file(disk_form form) const {
    if (form == disk_form::raw)
        return image_.path();
    std::string bytes = read_bytes(image_.path());
    if (form == disk_form::rainbow) {
        // The loader overwrites the start of the image while the bytes are in logical order,
        // before the sectors are rearranged; the image keeps its length.
        std::string loader = rainbow_loader_tracks();
        bytes.replace(0, loader.size(), loader);
        std::string path = image_.folder() + "/rainbow.img";
        write_bytes(path, in_physical_order(bytes));
        return path;
    }
    std::string path = image_.folder() + "/diskette.imd";
    write_bytes(path,
                container_of(bytes, diskette_shape_of_size(kind_.kilobytes), container_kind::imd));
    return path;
}

// The same arguments give the same text everywhere, since mt19937's sequence is fixed by the
// standard and the words are picked by remainder. The result is `bytes` + 1 characters long, the
// last a newline.
std::string letter_text(size_t bytes, unsigned seed) {
    static const char* const openings[] = {
        "Dear Sir,",   "Minutes of the meeting", "To whom it may concern:", "Shopping list",
        "Chapter One", "Invoice 2027/114"};
    static const char* const words[] = {"the",     "disk",   "was",    "written", "before",
                                        "power",   "went",   "and",    "letters", "of",
                                        "account", "ledger", "monday", "report",  "sent"};
    std::mt19937 random(seed);
    std::string text = std::string(openings[seed % 6]) + "\n";
    size_t line = 0;
    while (text.size() < bytes) {
        std::string word = words[random() % 15];
        if (line + word.size() > 60) {
            text += '\n';
            line = 0;
        }
        text += word + ' ';
        line += word.size() + 1;
    }
    text.resize(bytes);
    return text + "\n";
}

// Spreads the text over `count` blocks, at least one, and lists them in the given shape. The share
// per block is rounded up: 11001 characters in 12 blocks make 917 each. It must stay below 1024 so
// that a block has room for a NUL after its text.
std::string temp_file_of(const std::string& text, unsigned count, table_shape shape) {
    size_t per_block = (text.size() + count - 1) / count;
    if (per_block >= block_size)
        throw std::logic_error("too much text for the blocks");
    temp_file_builder b;
    std::vector<uint16_t> table;
    for (unsigned i = 0; i < count; ++i) {
        // For three blocks the table reads 1, 2, 3 in order, 3, 2, 1 reversed, and 1, 3, 5 with
        // holes. The text follows the table, so reversed puts its beginning in the last block.
        uint16_t number = static_cast<uint16_t>(shape == table_shape::reversed     ? count - i
                                                : shape == table_shape::with_holes ? 2 * i + 1
                                                                                   : i + 1);
        table.push_back(number);
        // Rounding up can use the text up early: 5 characters in 4 blocks make 2 each, and the
        // last would start at 6. The limit gives that block an empty text where substr would
        // throw.
        b.block(number, text.substr(std::min(text.size(), i * per_block), per_block));
        if (shape == table_shape::with_holes)
            b.block(static_cast<uint16_t>(number + 1), "stale text of an earlier edit\n");
    }
    // For 20 blocks the words behind the zero are 23, 7, 21 and 300. table_of stops at the zero,
    // so the expected count stays 20; a reader that went on would list 7 twice.
    if (shape == table_shape::stray_words) {
        // What the editor left behind the table's end from an earlier, longer table: numbers
        // of blocks it no longer lists, one of them beyond the file's end.
        table.push_back(0);
        for (unsigned stray : {count + 3, 7u, count + 1, 300u})
            table.push_back(static_cast<uint16_t>(stray));
        return b.words(table).bytes();
    }
    return b.table(table).bytes();
}

namespace {

std::string random_bytes(size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(count, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random() & 0xFF);
    return bytes;
}

// The first `count` bytes of a program of the machine.
std::string program_bytes(const char* path, size_t count) {
    std::string bytes = read_bytes(std::string(path), 0, count);
    if (bytes.size() < 64)
        throw std::runtime_error(std::string("no program at ") + path);
    return bytes;
}

// When the read gives nothing, generated text stands in, so the decoy exists on a machine without
// these files.
std::string license_text(const char* name, size_t count) {
    std::string text = read_bytes("/usr/share/common-licenses/" + std::string(name), 0, count);
    return text.empty() ? letter_text(count, 99) : text;
}

} // namespace

// Files that a scan must not take for temp files: plain text, programs, zeros and random bytes,
// each live, deleted or without an owner.
void put_decoys(crash_disk& disk) {
    disk.make_folder("DECOYS");
    disk.put("README.TXT", license_text("GPL-2", 6000));
    disk.put("DECOYS/LETTER.TXT", letter_text(5000, 11));
    disk.put("DECOYS/OLD.TXT", license_text("Apache-2.0", 4000));
    disk.put("DECOYS/TOOL.EXE", program_bytes("/usr/bin/env", 12000));
    disk.put("DECOYS/GONE.EXE", program_bytes("/usr/bin/cmp", 6000));
    disk.put("DECOYS/ZEROS.DAT", std::string(4096, '\0'));
    disk.put("DECOYS/RANDOM.DAT", random_bytes(5000, 1));
    disk.put("DECOYS/LOST.TXT", letter_text(3000, 12));
    disk.put("DECOYS/LOST.BIN", random_bytes(3000, 2));
    // Deleting comes after the last put, so no later decoy can be written over the freed clusters.
    disk.remove({"DECOYS/OLD.TXT", "DECOYS/GONE.EXE"});
    disk.lose("DECOYS/LOST.TXT");
    disk.lose("DECOYS/LOST.BIN");
}

namespace {

// Files of the machine under `folder` whose names end in `suffix`, by path, until `bytes`.
std::vector<std::string> machine_files(const char* folder, const std::string& suffix,
                                       uint64_t bytes) {
    std::vector<std::string> found;
    std::error_code ignored;
    for (const auto& e : fs::recursive_directory_iterator(folder, ignored))
        if (e.is_regular_file(ignored) && !e.is_symlink() && e.path().string().ends_with(suffix) &&
            e.file_size(ignored) > 512)
            found.push_back(e.path().string());
    // The order of directory iteration is unspecified; sorting makes the choice the same at each
    // run on one machine.
    std::sort(found.begin(), found.end());
    std::vector<std::string> kept;
    uint64_t total = 0;
    for (const std::string& path : found) {
        // Checked before a file is added, so the total can pass `bytes` by part of one file. Each
        // file counts for at most 200000 bytes, the length that fill_with_decoys copies of it.
        if (total >= bytes)
            break;
        total += std::min<uint64_t>(size_of_file(path), 200000);
        kept.push_back(path);
    }
    return kept;
}

} // namespace

// Fills about `share` of the data area, two thirds with texts and one third with programs. For
// 30,000,000 bytes and a share of 0.5 that is 10,000,000 and 5,000,000.
void fill_with_decoys(crash_disk& disk, double share) {
    uint64_t room = uint64_t{disk.layout().clusters} * disk.layout().cluster_size;
    uint64_t wanted = static_cast<uint64_t>(static_cast<double>(room) * share);
    std::vector<std::pair<std::string, std::string>> texts;
    std::vector<std::pair<std::string, std::string>> programs;
    char name[16];
    for (const std::string& path : machine_files("/usr/include", ".h", wanted * 2 / 3)) {
        std::snprintf(name, sizeof name, "T%04zu.TXT", texts.size());
        texts.push_back({name, read_bytes(path, 0, 200000)});
    }
    for (const std::string& path : machine_files("/usr/bin", "", wanted / 3)) {
        std::snprintf(name, sizeof name, "P%04zu.BIN", programs.size());
        programs.push_back({name, read_bytes(path, 0, 200000)});
    }
    disk.make_folder("TEXT");
    disk.make_folder("PROG");
    disk.put_all("TEXT", texts);
    disk.put_all("PROG", programs);
    std::vector<std::string> gone;
    // Files with even numbers are deleted. The loops below start at 1 and go in even steps (1, 41,
    // 81 and 1, 21, 41), so the files that lose their chains are among those still live.
    for (size_t i = 0; i < texts.size(); i += 2)
        gone.push_back("TEXT/" + texts[i].first);
    for (size_t i = 0; i < programs.size(); i += 2)
        gone.push_back("PROG/" + programs[i].first);
    disk.remove(gone);
    for (size_t i = 1; i < texts.size(); i += 40)
        disk.lose("TEXT/" + texts[i].first);
    for (size_t i = 1; i < programs.size(); i += 20)
        disk.lose("PROG/" + programs[i].first);
}

const char* name_of(crash_kind kind) {
    switch (kind) {
    case crash_kind::stale_size:
        return "stale_size";
    case crash_kind::zero_size:
        return "zero_size";
    case crash_kind::lost_chain:
        return "lost_chain";
    case crash_kind::cut_chain:
        return "cut_chain";
    case crash_kind::free_clusters:
        return "free_clusters";
    case crash_kind::around_files:
        return "around_files";
    case crash_kind::deleted:
        return "deleted";
    }
    return "?";
}

// The temp file here is sound, with its size and chain intact, so `texts` stays empty: a scan
// should not list it.
crashed_disk decoys_only(const image_kind& kind) {
    crashed_disk c{std::make_unique<crash_disk>(kind), {}};
    put_decoys(*c.disk);
    c.disk->make_folder("TMP");
    c.disk->put("TMP/ZOR10000.002", temp_file_of(letter_text(2500, 5), 3, table_shape::in_order),
                -600);
    return c;
}

// letter_text adds a newline, so each file fills exactly one cluster. Deleting every second one
// leaves holes of a single cluster between live files: six of them for 12 files.
void fragment(crash_disk& disk, unsigned files) {
    disk.make_folder("FRAG");
    std::vector<std::pair<std::string, std::string>> made;
    for (unsigned i = 0; i < files; ++i)
        made.push_back({"F" + std::to_string(i) + ".TXT",
                        letter_text(disk.layout().cluster_size - 1, 40 + i)});
    disk.put_all("FRAG", made);
    std::vector<std::string> gone;
    for (unsigned i = 0; i < files; i += 2)
        gone.push_back("FRAG/" + made[i].first);
    disk.remove(gone);
}

// Each case puts the file on whole and then damages it with the method that also returns the
// expected line. The decoys and the sound temp file are on the disk beforehand.
crashed_disk crashed(const image_kind& kind, crash_kind crash) {
    crashed_disk c = decoys_only(kind);
    crash_disk& d = *c.disk;
    const std::string path = "TMP/ZOR70000.002";
    switch (crash) {
    case crash_kind::stale_size:
        // A size of 1024 covers the table's block alone, so all 12 blocks of text lie past it.
        d.put(path, temp_file_of(letter_text(11000, 1), 12, table_shape::in_order), 100);
        c.texts.push_back(d.past_the_size(path, 1024));
        break;
    case crash_kind::zero_size:
        // The first line is blank and must be skipped; the second is shown as ".Subject: the first
        // line runs on past fo", with a dot for the escape and the cut at 40 characters.
        d.put(path,
              temp_file_of("  \t\r\n\x1bSubject: the first line runs on past forty bytes\n" +
                               letter_text(2800, 2),
                           3, table_shape::reversed),
              200);
        c.texts.push_back(d.past_the_size(path, 0));
        break;
    case crash_kind::lost_chain:
        d.put(path, temp_file_of(letter_text(70 * 1000, 3), 70, table_shape::in_order));
        c.texts.push_back(d.lost_chain(path));
        break;
    case crash_kind::cut_chain: {
        d.put(path, temp_file_of(letter_text(9000, 4), 10, table_shape::in_order));
        // The header's cluster and the clusters of blocks 1 to 3 (of 4 KiB at most).
        uint32_t kept = std::max<uint32_t>(1, 4 * 1024 / d.layout().cluster_size);
        // With clusters of 1 KiB four are kept and blocks 1 to 3 found, listed as "3/10 blocks"
        // and "cut". A cluster of 8 KiB is kept whole and holds blocks 1 to 7.
        c.texts.push_back(d.cut_chain(path, kept));
        break;
    }
    case crash_kind::free_clusters:
        // The table lists 1, 3, 5, 7 and 9; the blocks between them hold stale text that must not
        // be mixed into the count or the first line.
        d.put(path, temp_file_of(letter_text(4500, 5), 5, table_shape::with_holes));
        c.texts.push_back(d.in_free_clusters(path));
        break;
    case crash_kind::around_files:
        // Has to come before the put, so that the holes are there when the temp file's clusters
        // are allocated.
        fragment(d, 12);
        d.put(path, temp_file_of(letter_text(19000, 6), 20, table_shape::stray_words));
        c.texts.push_back(d.in_free_clusters(path));
        break;
    case crash_kind::deleted:
        d.put(path,
              temp_file_of("Memo\r\n\tnot a first line? it is: a tab\n", 1, table_shape::in_order),
              300);
        c.texts.push_back(d.deleted(path));
        break;
    }
    return c;
}
