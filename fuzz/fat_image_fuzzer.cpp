// The FAT file system of image drives on image files of any content: mounted, read-only or for
// writing, and driven through a short run of calls that the input chooses (open, create, read,
// write, seek, close, remove, attributes, find first and next, directories, stamps). Every call
// must give an MS-DOS code that it can give; a write-protected image refuses every change with
// access denied; bytes written to a file read back as written. Afterwards the image file has
// its size, the bytes outside the volume's own sectors (MBR, the gap before a partition, boot
// and reserved sectors, whatever follows the volume) are as they were, a read-only image or
// one that did not mount is unchanged, and an image that mounted mounts again; then salvage's
// scan of it as a disk (-s) ends well and changes not a byte of it.
//
// Input: the image's first bytes, then the calls, then four bytes: how many bytes of calls
// there are, flags (bit 0: mount read-only), and the image file's length in 512-byte sectors
// (little-endian, at most 8192): the file is the image's bytes followed by zeros up to that
// length, so that a seed of a 2 MB volume needs only the part that is not zeros.
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "fat/volume.h"
#include "fat_image_calls.h"
#include "fat_image_file.h"
#include "host/host_dos.h"
#include "host/posix_files.h"
#include "program_run.h"
#include "scratch.h"

namespace {

constexpr size_t trailer_size = 4;
constexpr uint32_t largest_image_sectors = 8192; // 4 MB: room for a small FAT16 volume
constexpr size_t most_calls = 64;
constexpr size_t handle_count = 4;

std::string text_of(const fat::dos_path& path) {
    std::string text;
    for (const std::string& part : path)
        text += "\\" + part;
    return text;
}

class run {
  public:
    run(fat::volume& volume, bool read_only, uint32_t cluster_size)
        : volume_(volume), read_only_(read_only), cluster_size_(cluster_size) {}

    void step(call_bytes& in) {
        call c = static_cast<call>(in.next() % call_count);
        switch (c) {
        case open_file: {
            fat::dos_path path = in.path();
            uint8_t mode = in.next() % 4;
            std::unique_ptr<fat::file> opened;
            dos_error e = volume_.open(path, mode, opened);
            expect(c, e, path);
            if (e == dos_ok && mode != 0 && read_only_)
                fail_showing("a read-only volume opened a file for writing", "path", text_of(path),
                             "mode", std::to_string(mode));
            if (e == dos_ok)
                keep(std::move(opened), mode != 1);
            break;
        }
        case create_file: {
            fat::dos_path path = in.path();
            std::unique_ptr<fat::file> made;
            dos_error e = volume_.create(path, in.next(), made);
            expect_refused_when_read_only(c, e, path);
            if (e == dos_ok) {
                ++frees_; // an existing file's clusters, when it was there
                keep(std::move(made), true);
            }
            break;
        }
        case close_file: {
            handle& h = handles_[in.next() % handle_count];
            if (h.file != nullptr)
                expect(c, h.file->close(), {});
            h.file.reset();
            break;
        }
        case read_file: {
            handle& h = handles_[in.next() % handle_count];
            uint32_t count = in.count();
            if (h.file == nullptr)
                break;
            size_t done = 0;
            uint32_t at = h.file->position();
            dos_error e = h.file->read(buffer_.data(), count, done);
            expect(c, e, {});
            if (e == dos_ok && done > 0 && (done > count || uint64_t{at} + done > h.file->size()))
                fail_showing("a read gave more than the file holds", "asked", std::to_string(count),
                             "got", std::to_string(done));
            break;
        }
        case write_file: {
            handle& h = handles_[in.next() % handle_count];
            uint32_t count = in.count();
            uint8_t fill = in.next();
            if (h.file != nullptr)
                write(c, h, count, fill);
            break;
        }
        case seek_file: {
            handle& h = handles_[in.next() % handle_count];
            uint8_t where = in.next();
            if (h.file == nullptr)
                break;
            uint32_t size = h.file->size();
            uint32_t place = 0;
            switch (where % 10) {
            case 1:
                place = size;
                break;
            case 2:
                place = size + 1;
                break;
            case 3:
                place = size > 0 ? size - 1 : 0;
                break;
            case 4:
                place = cluster_size_;
                break;
            case 5:
                place = h.file->position() + cluster_size_;
                break;
            case 6:
                place = UINT32_MAX;
                break;
            case 7:
                place = 0x80000000u;
                break;
            case 8:
                place = in.next_word();
                break;
            case 9:
                place = in.next_long();
                break;
            default:
                break;
            }
            h.file->seek(place);
            break;
        }
        case remove_file: {
            fat::dos_path path = in.path();
            dos_error e = volume_.remove(path);
            expect_refused_when_read_only(c, e, path);
            frees_ += e == dos_ok;
            break;
        }
        case get_attributes: {
            fat::dos_path path = in.path();
            uint8_t attributes = 0;
            expect(c, volume_.get_attributes(path, attributes), path);
            break;
        }
        case set_attributes: {
            fat::dos_path path = in.path();
            expect_refused_when_read_only(c, volume_.set_attributes(path, in.next()), path);
            break;
        }
        case find_first: {
            fat::dos_path pattern = in.path();
            uint8_t attributes = in.next();
            int more = in.next() % 8;
            found_file found;
            dos_error e = volume_.find_first(pattern, attributes, search_, found);
            expect(c, e, pattern);
            searching_ = e == dos_ok;
            for (; searching_ && more > 0; --more)
                search_on();
            break;
        }
        case find_next:
            if (searching_)
                search_on();
            break;
        case check_directory: {
            fat::dos_path path = in.path();
            expect(c, volume_.check_directory(path), path);
            break;
        }
        case set_stamp: {
            handle& h = handles_[in.next() % handle_count];
            dos_file_time stamp{static_cast<uint16_t>(in.next_word()),
                                static_cast<uint16_t>(in.next_word())};
            if (h.file == nullptr)
                break;
            dos_error e = h.file->set_stamp(stamp);
            expect(c, e, {});
            if (read_only_ && e != dos_access_denied)
                fail_showing("a read-only volume took a file's stamp", "expected", "5", "got",
                             std::to_string(e));
            break;
        }
        default:
            break;
        }
    }

    // Closes what is open, as a program's end does.
    void finish() {
        for (handle& h : handles_) {
            if (h.file != nullptr)
                expect(close_file, h.file->close(), {});
            h.file.reset();
        }
    }

  private:
    struct handle {
        std::unique_ptr<fat::file> file;
        bool readable = false;
        uint32_t frees_at_open = 0;
    };

    void keep(std::unique_ptr<fat::file> file, bool readable) {
        handle& h = handles_[next_handle_++ % handle_count];
        if (h.file != nullptr)
            expect(close_file, h.file->close(), {});
        h.file = std::move(file);
        h.readable = readable;
        h.frees_at_open = frees_;
    }

    void expect(call c, dos_error e, const fat::dos_path& path) {
        if (e != dos_ok && !may_give(c, e))
            fail_showing("a call gave a code that it cannot give", call_names[c], text_of(path),
                         "code", std::to_string(e));
    }

    void expect_refused_when_read_only(call c, dos_error e, const fat::dos_path& path) {
        expect(c, e, path);
        if (read_only_ && e != dos_access_denied)
            fail_showing("a read-only volume did not refuse a change with access denied",
                         call_names[c], text_of(path), "code", std::to_string(e));
    }

    // Writes `count` bytes of a pattern at the file's position; what was written must read
    // back. A damaged image may cross-link two files: removing or cutting one frees clusters
    // that the other, if open, still holds, and its later writes may meet themselves there, as
    // they would on MS-DOS. So the bytes are read back only through handles opened since the
    // last call that freed clusters.
    void write(call c, handle& h, uint32_t count, uint8_t fill) {
        fat::file& file = *h.file;
        for (uint32_t i = 0; i < count; ++i)
            buffer_[i] = static_cast<uint8_t>(fill + i * 7);
        uint32_t at = file.position();
        size_t done = 0;
        dos_error e = file.write(buffer_.data(), count, done);
        expect(c, e, {});
        if (read_only_ && e != dos_access_denied)
            fail_showing("a read-only volume wrote to a file", "expected", "5", "got",
                         std::to_string(e));
        if (e == dos_ok && count == 0)
            ++frees_;
        if (e != dos_ok || done == 0 || !h.readable || h.frees_at_open != frees_)
            return;
        if (done > count || uint64_t{at} + done > file.size())
            fail_showing("a write wrote more than asked or past the file's size", "asked",
                         std::to_string(count), "written", std::to_string(done));
        std::vector<uint8_t> back(done);
        size_t got = 0;
        file.seek(at);
        dos_error r = file.read(back.data(), done, got);
        if (r != dos_ok || got != done || !std::equal(back.begin(), back.end(), buffer_.begin())) {
            size_t same = std::mismatch(back.begin(), back.begin() + got, buffer_.begin()).first -
                          back.begin();
            fail_showing("written bytes do not read back (from the first that differs)",
                         ("written at " + std::to_string(at + same)).c_str(),
                         std::string(buffer_.begin() + same, buffer_.begin() + done),
                         ("read, code " + std::to_string(r)).c_str(),
                         std::string(back.begin() + same, back.begin() + got));
        }
    }

    void search_on() {
        found_file found;
        dos_error e = volume_.find_next(search_, found);
        expect(find_next, e, {});
        searching_ = e == dos_ok;
    }

    fat::volume& volume_;
    bool read_only_;
    uint32_t cluster_size_; // a place for seeks to aim at
    handle handles_[handle_count];
    size_t next_handle_ = 0;
    uint32_t frees_ = 0; // calls that may have freed clusters
    fat::search search_{};
    bool searching_ = false;
    std::vector<uint8_t> buffer_ = std::vector<uint8_t>(0x8000);
};

// salvage's scan of the volume as drive A, whatever the image holds: it ends with status 0 and
// writes nothing at all to the drive it scans.
void scan_the_disk(bool read_only) {
    const std::string before = image_bytes();
    fresh_drives("C");
    std::string problem;
    if (!map_drive(settings(), 0, image_file_path(), problem, read_only))
        fail("the scanned image no longer mounts as a drive", "", problem);
    program_run scan = run_program({"salvage", "-d", "A:\\", "-s"}, {}, "");
    fresh_drives("C");
    if (scan.status != 0)
        fail("the scan's exit status", "0", std::to_string(scan.status));
    if (image_bytes() != before)
        fail("the scan wrote to the drive it scanned", "", scan.output + scan.error);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < trailer_size)
        return 0;
    const uint8_t* trailer = data + size - trailer_size;
    size_t call_size = std::min<size_t>(trailer[0], size - trailer_size);
    bool read_only = (trailer[1] & 1) != 0;
    uint32_t sectors = std::min<uint32_t>(trailer[2] | trailer[3] << 8, largest_image_sectors);
    size_t head_size = size - trailer_size - call_size;
    size_t length = std::max<size_t>(head_size, size_t{sectors} * 512);

    lay_image(data, head_size, length, read_only);
    std::string before(length, '\0');
    std::memcpy(before.data(), data, head_size);

    std::string reason;
    std::unique_ptr<fat::volume> volume = mount(read_only, reason);
    if (volume == nullptr) {
        if (reason.empty() || reason.find('\n') != std::string::npos)
            fail_showing("a failed mount gives no one-line reason", "reason", reason, "image size",
                         std::to_string(length));
        check_image_after(before, false, "a mount that failed changed the image");
        return 0;
    }
    if (volume->read_only() != read_only)
        fail_showing("the volume is not mounted as asked", "read-only asked",
                     read_only ? "yes" : "no", "read-only", volume->read_only() ? "yes" : "no");

    {
        run calls(*volume, read_only, stated_cluster_size(before));
        call_bytes in(data + head_size, call_size);
        for (size_t n = 0; n < most_calls && !in.empty(); ++n)
            calls.step(in);
        calls.finish();
    }
    volume.reset();
    check_image_after(before, !read_only, "a read-only image changed");

    // Nothing that was written may keep the volume from mounting again.
    volume = mount(read_only, reason);
    if (volume == nullptr)
        fail_showing("a volume that mounted does not mount after the calls", "reason", reason,
                     "read-only", read_only ? "yes" : "no");
    volume.reset();
    scan_the_disk(read_only);
    return 0;
}
