// Disk image containers of any content (ImageDisk, TeleDisk and whatever else LibDsk
// recognises) mounted as image drives: LibDsk reads them in a process of its own, so that what
// it does on hostile bytes (it writes past its buffers on some TeleDisk files) ends that
// process and refuses the container, and the fuzzing goes on on our side. A container that
// does not mount is left as it was, with a one-line reason. One that mounts is toured (every
// file of its root read), a file is written on it, and it is written back: a write-protected
// one, or one whose write-back fails, is left as it was; one written back mounts again and
// gives the file as written; no file is left beside it.
//
// Input: the container file's bytes, then one byte of flags (bit 0: mounted write-protected).
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "disks/disk.h"
#include "fat/volume.h"
#include "scratch.h"

namespace {

const std::string& container_path() {
    static const std::string path = scratch_root() + "/disk.container";
    return path;
}

std::unique_ptr<fat::volume> mount(bool write_protected, std::string& reason) {
    auto clock = [] { return dos_file_time{0x6000, 0x5A21}; };
    disks::disk_match opened =
        disks::open_disk(container_path(), write_protected ? disks::disk_access::write_protected
                                                           : disks::disk_access::as_allowed);
    if (opened.outcome != disks::layout_outcome::found) {
        reason = opened.reason;
        return nullptr;
    }
    return fat::volume::mount(std::move(opened.disk), std::move(opened.volume), clock, reason);
}

std::string file_bytes() {
    std::string bytes;
    if (!read_host_file(container_path(), bytes))
        give_up("reading the container");
    return bytes;
}

// Reads each file that find-first and find-next give in the root, to its end.
void tour(fat::volume& volume) {
    fat::search state;
    found_file found;
    uint8_t buffer[4096];
    int files = 0;
    for (dos_error e = volume.find_first({"*.*"}, 0x06, state, found); e == dos_ok && files < 16;
         e = volume.find_next(state, found), ++files) {
        std::unique_ptr<fat::file> f;
        if (volume.open({found.name}, 0, f) != dos_ok)
            continue;
        size_t done = 0;
        while (f->read(buffer, sizeof buffer, done) == dos_ok && done > 0) {
        }
        f->close();
    }
}

const std::string written_text = [] {
    std::string text;
    for (int line = 0; line < 60; ++line)
        text += "line " + std::to_string(line) + " of the written file\r\n";
    return text;
}();

// Writes NEW.TXT; true when it was written whole.
bool write_a_file(fat::volume& volume) {
    std::unique_ptr<fat::file> f;
    if (volume.create({"NEW.TXT"}, 0, f) != dos_ok)
        return false;
    size_t done = 0;
    dos_error e =
        f->write(reinterpret_cast<const uint8_t*>(written_text.data()), written_text.size(), done);
    return f->close() == dos_ok && e == dos_ok && done == written_text.size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    bool read_only = (data[size - 1] & 1) != 0;
    fresh_drives("");
    write_host_file(container_path(), std::string(reinterpret_cast<const char*>(data), size - 1),
                    1000000000);
    std::string before = file_bytes();

    std::string reason;
    std::unique_ptr<fat::volume> volume = mount(read_only, reason);
    if (volume == nullptr) {
        if (reason.empty() || reason.find('\n') != std::string::npos)
            fail_showing("a failed mount gives no one-line reason", "reason", reason, "size",
                         std::to_string(before.size()));
        expect_equal("a container that did not mount changed", before, file_bytes());
        return 0;
    }
    bool protected_disk = volume->read_only();
    tour(*volume);
    bool wrote = write_a_file(*volume);
    bool written_back = volume->write_back(reason);
    volume.reset();
    if (!written_back && (reason.empty() || reason.find('\n') != std::string::npos))
        fail_showing("a failed write-back gives no one-line reason", "reason", reason, "size",
                     std::to_string(before.size()));
    if (protected_disk || !written_back)
        expect_equal("a container that was not written back changed", before, file_bytes());
    std::vector<std::string> left = entries_below(scratch_root());
    if (left.size() != 1)
        fail_showing("files were left beside the container", "entries", std::to_string(left.size()),
                     "first", left.empty() ? "" : left[0]);
    if (protected_disk || !written_back || !wrote)
        return 0;

    volume = mount(false, reason);
    if (volume == nullptr)
        fail_showing("a container written back does not mount again", "reason", reason, "size",
                     std::to_string(file_bytes().size()));
    std::unique_ptr<fat::file> f;
    if (volume->open({"NEW.TXT"}, 0, f) != dos_ok)
        fail("the written file is not on the container written back", "NEW.TXT", "");
    std::string got(written_text.size() + 1, '\0');
    size_t done = 0;
    f->read(reinterpret_cast<uint8_t*>(got.data()), got.size(), done);
    got.resize(done);
    f->close();
    expect_equal("the written file reads back otherwise", written_text, got);
    return 0;
}
