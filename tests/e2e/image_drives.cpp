/*
 * Turns the files of a scenario into disk images and the images back into files, with mtools and
 * container tools doing the work on host files. lay_out_images sorts the files by drive and builds
 * a drive_image for each image drive; once the program has run on its path, read_images calls
 * contents() and collects files and fsck.fat reports into the outcome. Two caches shared by the
 * whole process, both under cache_lock, spare the tools repeated work: one keeps freshly made
 * images, the other what was read from an image. Tools that fail raise std::runtime_error rather
 * than a test expectation.
 */
#include "image_drives.h"
#include "same_bytes.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <list>
#include <map>
#include <mutex>
#include <stdexcept>
#include <utime.h>

#include <gtest/gtest.h>

#include "container_image.h"
#include "drives.h"
#include "expect.h"
#include "host_runner.h"
#include "rainbow_drives.h"

namespace fs = std::filesystem;

namespace {

// Each letter is given with + or -, so mattrib also clears the bits that are not wanted, whatever
// the copy left set: 0x07 gives "-a +s +h +r".
std::string letters_of_attributes(uint8_t attributes) {
    std::string letters;
    letters += attributes & 0x20 ? "+a " : "-a ";
    letters += attributes & 0x04 ? "+s " : "-s ";
    letters += attributes & 0x02 ? "+h " : "-h ";
    letters += attributes & 0x01 ? "+r" : "-r";
    return letters;
}

// Status 0 is the one success here; the tool's own output goes into the exception, since nothing
// else reports it.
void must(const tool_result& r, const std::string& what) {
    if (r.status != 0)
        throw std::runtime_error(what + " failed: " + r.output);
}

std::vector<std::string> lines_of(const std::string& text);

// A listing of mdir -/ or mattrib -/ without the lines of its complaints about empty folders
// (it ends with status 1 for an empty root, and for every empty folder it recurses into).
std::string listing_of(const tool_result& r, const std::string& what) {
    // Complaints are known by the tool's name in front, as in "mdir: "; one that does not end in
    // `" not found` is a real failure and throws, even where the status would pass.
    std::string kept;
    for (const std::string& line : lines_of(r.output)) {
        bool complaint = line.starts_with(what + ": ");
        if (complaint && !line.ends_with("\" not found"))
            throw std::runtime_error(what + " failed: " + r.output);
        if (!complaint)
            kept += line + "\n";
    }
    // Status 1 is let through because an empty folder causes it; the loop above has already thrown
    // for other complaints that came with it.
    if (r.status != 0 && r.status != 1)
        throw std::runtime_error(what + " failed: " + r.output);
    return kept;
}

// The newlines are dropped and a last line without one still counts: "a\n\nb" gives "a", "" and
// "b", while "a\n" gives just "a" and an empty text gives no lines.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

} // namespace

// Characters other than the four letters, such as the padding, add no bit: "A  SHR" gives 0x20 +
// 0x04 + 0x02 + 0x01 = 0x27.
uint8_t attributes_of_letters(const std::string& letters) {
    uint8_t attributes = 0;
    for (char c : letters)
        attributes |= c == 'A' ? 0x20 : c == 'S' ? 0x04 : c == 'H' ? 0x02 : c == 'R' ? 0x01 : 0;
    return attributes;
}

// Entries are made in the order of the list, so a folder has to stand before the files in it. One
// host file, fill.bin, is written anew for each file to copy.
void fill_image(const scratch_image& image, const std::vector<drive_file>& files) {
    std::string host = image.folder() + "/fill.bin";
    for (const drive_file& f : files) {
        std::string name = shell_quoted("::/" + f.path);
        if (f.folder) {
            // mmd stamps a folder with the time that SOURCE_DATE_EPOCH gives, if any.
            must(image.mtools("SOURCE_DATE_EPOCH=" + std::to_string(base_time() + f.modified) +
                                  " mmd",
                              name),
                 "mmd " + f.path);
            continue;
        }
        write_bytes(host, f.bytes);
        time_t when = static_cast<time_t>(base_time() + f.modified);
        struct utimbuf times {
            when, when
        };
        // The time must be set after the bytes are written, which would change it, and before
        // mcopy, whose -m carries it over to the image.
        utime(host.c_str(), &times);
        must(image.mtools("mcopy -m -o", shell_quoted(host) + " " + name), "mcopy " + f.path);
    }
    // Attributes come in a second pass, when all copies are done, so that a read-only or hidden
    // entry cannot get in the way of a later one.
    for (const drive_file& f : files) {
        if (f.folder && (f.attributes & 0x07) == 0)
            continue; // mkdir leaves a folder plain
        must(image.mtools("mattrib",
                          letters_of_attributes(f.attributes) + " " + shell_quoted("::/" + f.path)),
             "mattrib " + f.path);
    }
}

std::vector<drive_file> read_image(const scratch_image& image, const std::string& prefix) {
    // Three runs of mtools for the whole image: the listing, every attribute byte, and every
    // file copied out with its folders.
    std::string listing = listing_of(image.mtools("mdir", "-/ -a -b ::/"), "mdir");
    std::string attributes = listing_of(image.mtools("mattrib", "-/ ::/"), "mattrib");
    std::string copied = image.folder() + "/read";
    fs::remove_all(copied);
    fs::create_directories(copied);
    if (listing.find("::/") != std::string::npos)
        must(image.mtools("mcopy", "-s -n -m '::/*' " + shell_quoted(copied + "/")), "mcopy -s");

    // Keyed by the path without "::/", the same form that the listing's names are cut to below, so
    // that the two outputs of mtools can be joined.
    std::map<std::string, uint8_t> attribute_of;
    for (const std::string& line : lines_of(attributes)) {
        size_t name = line.find("::/");
        if (name != std::string::npos)
            attribute_of[line.substr(name + 3)] = attributes_of_letters(line.substr(0, name));
    }
    std::vector<drive_file> files;
    for (const std::string& line : lines_of(listing)) {
        if (line.compare(0, 3, "::/") != 0)
            continue;
        drive_file f;
        // mdir -b ends a folder's line with a slash: "::/TMP/" gives the folder "TMP",
        // "::/TMP/A.TXT" the file "TMP/A.TXT". The line is not empty here, as it starts with
        // "::/".
        f.folder = line.back() == '/';
        std::string name = (f.folder ? line.substr(0, line.size() - 1) : line).substr(3);
        f.path = prefix + name;
        auto found = attribute_of.find(name);
        if (found == attribute_of.end())
            throw std::runtime_error("mattrib does not list " + name);
        // The folder bit 0x10 has no letter among those decoded, so it is added from the listing.
        f.attributes = static_cast<uint8_t>(found->second | (f.folder ? 0x10 : 0));
        if (!f.folder)
            f.bytes = read_bytes(fs::path(copied) / name);
        files.push_back(std::move(f));
    }
    fs::remove_all(copied);
    std::sort(files.begin(), files.end(),
              [](const drive_file& a, const drive_file& b) { return a.path < b.path; });
    return files;
}

// Where the lengths differ, each offset past the shorter end counts as changed: "ab" against
// "abcd" gives 2 and 3.
std::vector<uint64_t> changed_bytes(const std::string& before, const std::string& after) {
    std::vector<uint64_t> changed;
    for (size_t i = 0; i < std::max(before.size(), after.size()); ++i)
        if (i >= before.size() || i >= after.size() || before[i] != after[i])
            changed.push_back(i);
    return changed;
}

const disk_shape& diskette_shape_of_size(unsigned kilobytes) {
    if (kilobytes == 360)
        return diskette_360k_shape;
    if (kilobytes == 1440)
        return diskette_1440k_shape;
    throw std::runtime_error("no diskette's tracks known for " + std::to_string(kilobytes) + " KB");
}

// Kinds that start inside a partition are passed over even when their size fits; of the rest the
// first in the table is taken.
const image_kind& image_kind_of_size(unsigned kilobytes) {
    for (const image_kind& kind : image_kinds)
        if (kind.kilobytes == kilobytes && kind.partition_start == 0)
            return kind;
    throw std::runtime_error("no image kind of " + std::to_string(kilobytes) + " KB");
}

namespace {

// Images kept in memory, by what they were made of or by their bytes: at most this many bytes
// of images, the oldest given up first.
constexpr size_t cached_bytes = 64u << 20;

// Entries leave in the order they were added; a find does not make one younger. entries_ and
// sizes_ run in step, and total_ is the sum of sizes_. The class does no locking: callers hold
// cache_lock.
template <typename value> class image_cache {
  public:
    // The pointer leads into the list and holds until that entry is given up, so it must be used
    // or copied before the lock is released.
    const value* find(const std::string& key) {
        for (const auto& [k, v] : entries_)
            if (k == key)
                return &v;
        return nullptr;
    }
    void add(const std::string& key, const value& v, size_t size) {
        // An entry above a quarter of the limit, 16,777,216 bytes, is not kept, as it would push
        // out too many others; one of just that size is. Hence the loop below stops before it
        // reaches the new entry.
        if (size > cached_bytes / 4)
            return;
        entries_.emplace_back(key, v);
        sizes_.push_back(size);
        total_ += size;
        while (total_ > cached_bytes) {
            total_ -= sizes_.front();
            sizes_.pop_front();
            entries_.pop_front();
        }
    }

  private:
    std::list<std::pair<std::string, value>> entries_;
    std::list<size_t> sizes_;
    size_t total_ = 0;
};

// Guards both caches. It is not held while mtools or fsck.fat run, so two threads may do the same
// work at once, but neither waits for the other's tools.
std::mutex cache_lock;
image_cache<std::string> made_images;    // by a description of the files: the image's bytes
image_cache<image_contents> seen_images; // by the image's bytes: what the tools saw

// Each file's length stands before its bytes, so tabs or newlines in the contents cannot make two
// different lists read alike. The order of the files is part of the key.
std::string description(drive_kind kind, unsigned kilobytes, const std::vector<drive_file>& files) {
    std::string text = std::to_string(static_cast<int>(kind)) + " " + std::to_string(kilobytes);
    for (const drive_file& f : files)
        text += "\n" + f.path + "\t" + std::to_string(f.bytes.size()) + " " +
                std::to_string(f.attributes) + " " + std::to_string(f.folder) + " " +
                std::to_string(f.modified) + "\t" + f.bytes;
    return text;
}

// An estimate for the cache's limit: the small fixed parts of each entry are left out.
size_t made_size(const image_contents& c) {
    size_t size = c.fsck_report.size();
    for (const drive_file& f : c.files)
        size += f.bytes.size() + f.path.size();
    return size;
}

} // namespace

drive_image::drive_image(drive_kind kind, unsigned kilobytes,
                         const std::vector<drive_file>& files) {
    if (kind == drive_kind::folder)
        throw std::runtime_error("a folder drive is no image");
    container_ = is_container(kind);
    rainbow_ = kind == drive_kind::rainbow || kind == drive_kind::rainbow_imd;
    if (kind == drive_kind::pc_imd)
        shape_ = diskette_shape_of_size(kilobytes);
    // The size asked for is ignored for a Rainbow diskette, and replaced before the description is
    // made, so that the same files share one cache entry whatever size was given.
    if (rainbow_)
        kilobytes = rainbow_readable_kind.kilobytes;
    const image_kind& size = rainbow_ ? rainbow_readable_kind : image_kind_of_size(kilobytes);
    std::string made = description(kind, kilobytes, files);
    {
        // Held while the image is written too, because `bytes` points into the cache.
        std::lock_guard<std::mutex> hold(cache_lock);
        if (const std::string* bytes = made_images.find(made)) {
            bool apart = rainbow_ || container_; // the drive's file is not the tools' image
            // image_ has to exist before path_ is set, as a drive's file that is apart lies in its
            // folder. In that case image_ gets its contents only when contents() fills it.
            image_ = std::make_unique<scratch_image>(size, apart ? std::string() : *bytes);
            path_ = apart ? image_->folder() + file_name() : image_->path();
            if (apart)
                write_bytes(path_, *bytes);
            return;
        }
    }
    image_ = std::make_unique<scratch_image>(size);
    path_ = rainbow_ ? image_->folder() + "/rainbow.img" : image_->path();
    if (rainbow_)
        make_rainbow_image(path_, rainbow_files_of(files), rx50_order::physical);
    else
        fill_image(*image_, files);
    if (container_) {
        std::string raw = path_;
        path_ = image_->folder() + file_name();
        write_bytes(path_, container_of(read_bytes(raw), shape_, container_kind::imd));
        // The raw Rainbow file was just a step towards the container. For a PC diskette the raw
        // file is image_ itself, which contents() writes to later, so it stays.
        if (rainbow_)
            std::remove(raw.c_str());
    }
    // Read before the program runs, so the cache holds the image as made; later drives get a copy
    // of these bytes.
    std::string bytes = read_bytes(path_);
    std::lock_guard<std::mutex> hold(cache_lock);
    made_images.add(made, bytes, bytes.size());
}

// The names start with a slash because they are put straight behind the folder's path. A plain PC
// image has no use for this, its path being image_'s own.
std::string drive_image::file_name() const {
    return container_ ? (rainbow_ ? "/rainbow.imd" : "/diskette.imd") : "/rainbow.img";
}

namespace {

// An ImageDisk file's tracks, without the header line before its comment's end (1Ah) that
// LibDsk stamps with the time of writing: the same disk written again is one seen before.
std::string tracks_of(const std::string& imd) {
    size_t end = imd.find('\x1A');
    return end == std::string::npos ? imd : "IMD tracks\n" + imd.substr(end + 1);
}

} // namespace

// Whatever the kind, the drive's current bytes end up in image_ in a form the tools read, then
// both readings are taken from there. For a plain PC image path_ is image_ already, so no branch
// applies.
image_contents drive_image::contents() const {
    std::string bytes = read_bytes(path_);
    std::string seen_as = container_ ? tracks_of(bytes) : bytes;
    {
        std::lock_guard<std::mutex> hold(cache_lock);
        if (const image_contents* seen = seen_images.find(seen_as))
            return *seen;
    }
    if (container_ && rainbow_) {
        std::string raw = image_->folder() + "/rainbow.img";
        write_bytes(raw, raw_of(bytes, rx50_shape));
        copy_for_reading(raw, rx50_order::physical, *image_);
        std::remove(raw.c_str());
    } else if (container_) {
        write_bytes(image_->path(), raw_of(bytes, shape_));
    } else if (rainbow_) {
        copy_for_reading(path_, rx50_order::physical, *image_);
    }
    image_contents got{read_image(*image_), image_->fsck_report()};
    std::lock_guard<std::mutex> hold(cache_lock);
    seen_images.add(seen_as, got, seen_as.size() + made_size(got));
    return got;
}

scenario_images lay_out_images(const scenario& s) {
    if (!s.current_directory.empty() && kind_of_drive(s, s.current_drive) != drive_kind::folder)
        throw std::runtime_error("the current directory of an image drive is its root");
    std::map<char, std::vector<drive_file>> files;
    // Naming the letter is enough to create an empty list, so an image drive without files still
    // gets its image.
    for (char drive : s.drives)
        if (kind_of_drive(s, drive) != drive_kind::folder)
            files[drive];
    for (drive_file f : s.before) {
        char drive = s.current_drive;
        // "B:NOTES.TXT" goes to drive B as "NOTES.TXT"; a path without a letter belongs to the
        // current drive.
        if (f.path.size() >= 2 && f.path[1] == ':') {
            drive = f.path[0];
            f.path = f.path.substr(2);
        }
        // Files of folder drives are left out here, as those letters have no list.
        if (files.count(drive) != 0)
            files[drive].push_back(f);
    }
    scenario_images images;
    for (const auto& [drive, on_it] : files)
        images[drive] =
            std::make_unique<drive_image>(kind_of_drive(s, drive), s.image_kilobytes, on_it);
    return images;
}

// What `result` held in these two fields is dropped, so files gathered from folder drives do not
// survive this call.
void read_images(const scenario& s, const scenario_images& images, outcome& result) {
    result.files.clear();
    result.image_reports.clear();
    for (const auto& [drive, image] : images) {
        image_contents got = image->contents();
        std::string prefix = drive == s.current_drive ? "" : std::string(1, drive) + ":";
        for (drive_file& f : got.files) {
            f.path = prefix + f.path;
            result.files.push_back(std::move(f));
        }
        if (!got.fsck_report.empty())
            result.image_reports += std::string(1, drive) + ": " + got.fsck_report;
    }
    // Sorted once more over all drives, since the current drive's paths have no letter and fall
    // among the prefixed ones.
    std::sort(result.files.begin(), result.files.end(),
              [](const drive_file& a, const drive_file& b) { return a.path < b.path; });
}

std::string file_listing(const scratch_image& image) {
    std::string listing;
    for (const drive_file& f : read_image(image)) {
        char attributes[8];
        // An attribute byte takes two digits at most, so the text is four characters and its end
        // mark, within the eight: a line reads "KEEP.TXT 20 kept".
        std::snprintf(attributes, sizeof attributes, " %02X ", f.attributes);
        listing += f.path + attributes + visible(f.bytes) + "\n";
    }
    return listing;
}

// The message is built for drive A, so `s` must mount `path` through MSDOS_DRIVE_A, as
// on_image_as_drive_a sets it up. `s` is a copy, and the caller's scenario keeps its own
// expectations.
void expect_refused_at_start(scenario s, const std::string& path, const std::string& reason) {
    std::string before = read_bytes(path);
    s.expected_error = "msdos: MSDOS_DRIVE_A=" + path + ": " + reason + "\n";
    s.expected_status = 2;
    scratch_folder scratch;
    expect_outcome(s, run_on_host(s, scratch.path()));
    EXPECT_SAME_BYTES(read_bytes(path), before) << path << " changed";
}

scenario on_image_as_drive_a(const std::string& name, const std::string& program,
                             const std::string& path) {
    scenario s;
    s.name = name;
    s.program = program;
    // A is not listed because its image exists already: lay_out_images goes by this list and would
    // otherwise be the one to make it. The environment setting alone mounts it.
    s.drives = "C";
    s.current_drive = 'A';
    s.environment = {{"MSDOS_DRIVE_A", path}};
    return s;
}
