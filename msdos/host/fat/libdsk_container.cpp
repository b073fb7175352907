#include "fat/libdsk_container.h"

#include <cerrno>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

#include "fat/container_tracks.h"
#include "fat/isolated_call.h"
#include "host/posix_files.h"

namespace fat {

namespace {

// Long enough for LibDsk on any diskette's container; a container it loops on is refused.
constexpr unsigned libdsk_seconds = 20;

// LibDsk's drivers of containers that it recognises by their content (no two take the same
// file), the Rainbow's archive forms first, since each that declines has read the file. Its
// other drivers take any file as a raw image, or are a drive, a folder or a serial line
// rather than a file.
const char* const container_kinds[] = {"imd",    "tele", "dsk", "edsk", "apridisk",
                                       "copyqm", "ldbs", "sap", "qrst", "ydsk"};

// The answers of the child process: numbers and strings one after another.
class answer_writer {
  public:
    void expect(size_t bytes) { bytes_.reserve(bytes); }
    void number(uint32_t n) {
        for (int shift = 0; shift < 32; shift += 8)
            bytes_ += static_cast<char>(n >> shift & 0xFF);
    }
    void text(const std::string& s) {
        number(static_cast<uint32_t>(s.size()));
        bytes_ += s;
    }
    void bytes(const std::vector<uint8_t>& b) {
        number(static_cast<uint32_t>(b.size()));
        bytes_.append(reinterpret_cast<const char*>(b.data()), b.size());
    }
    // Room for `size` bytes, filled by the caller.
    uint8_t* place(uint32_t size) {
        number(size);
        size_t at = bytes_.size();
        bytes_.resize(at + size);
        return reinterpret_cast<uint8_t*>(bytes_.data() + at);
    }
    std::string& result() { return bytes_; }

  private:
    std::string bytes_;
};

// Reads what answer_writer wrote; any read past the end makes ok() false.
class answer_reader {
  public:
    explicit answer_reader(const std::string& bytes) : bytes_(bytes) {}
    uint32_t number() {
        if (bytes_.size() - at_ < 4) {
            ok_ = false;
            return 0;
        }
        uint32_t n = 0;
        for (int shift = 0; shift < 32; shift += 8)
            n |= uint32_t{static_cast<uint8_t>(bytes_[at_++])} << shift;
        return n;
    }
    std::string text() {
        uint32_t size = number();
        if (!ok_ || bytes_.size() - at_ < size) {
            ok_ = false;
            return "";
        }
        std::string s = bytes_.substr(at_, size);
        at_ += size;
        return s;
    }
    std::vector<uint8_t> bytes() {
        uint32_t size = number();
        if (!ok_ || bytes_.size() - at_ < size) {
            ok_ = false;
            return {};
        }
        const char* from = bytes_.data() + at_;
        at_ += size;
        return std::vector<uint8_t>(from, from + size);
    }
    bool ok() const { return ok_ && at_ == bytes_.size(); }

  private:
    const std::string& bytes_;
    size_t at_ = 0;
    bool ok_ = true;
};

// LibDsk's words for an error; a failed read of its own file, which is in memory, means the
// file ends before its contents do, and LibDsk's text for it would name a stale errno.
std::string libdsk_error(dsk_err_t e) {
    if (e == DSK_ERR_SYSERR)
        return "it ends before its last track does";
    return dsk_strerror(e);
}

enum answer_code : uint32_t { answer_read, answer_not_a_container, answer_refused };

int memory_file(const std::string& bytes) {
    int fd = memfd_create("container", MFD_CLOEXEC);
    if (fd >= 0 && !write_fully(fd, bytes.data(), bytes.size())) {
        close(fd);
        return -1;
    }
    return fd;
}

std::string name_of(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

// In the child: the container in `bytes` opened by the driver that recognises it, as an
// uncompressed container that LibDsk can write where it reads only the compressed form.
// It is closed before the child ends, as a leak checker wants it.
struct opened_container {
    int fd = -1;
    DSK_PDRIVER driver = nullptr;
    std::string kind;
    bool writable = false;
    ~opened_container() {
        if (driver != nullptr)
            dsk_close(&driver);
        if (fd >= 0)
            close(fd);
    }
};

container_outcome open_container(const std::string& bytes, opened_container& c,
                                 std::string& reason) {
    c.fd = memory_file(bytes);
    if (c.fd < 0) {
        reason =
            std::string("cannot make a working copy of the container: ") + std::strerror(errno);
        return container_outcome::refused;
    }
    for (const char* kind : container_kinds) {
        dsk_err_t e = dsk_open(&c.driver, name_of(c.fd).c_str(), kind, nullptr);
        if (e == DSK_ERR_NOTME)
            continue;
        if (e != DSK_ERR_OK) {
            reason =
                std::string("LibDsk cannot read the ") + kind + " container: " + libdsk_error(e);
            return container_outcome::refused;
        }
        c.kind = kind;
        if (dsk_compname(c.driver) != nullptr) {
            int copy_fd = memory_file("");
            DSK_PDRIVER copy = nullptr;
            if (copy_fd < 0 ||
                dsk_creat(&copy, name_of(copy_fd).c_str(), kind, nullptr) != DSK_ERR_OK ||
                dsk_copy(nullptr, c.driver, copy) != DSK_ERR_OK) {
                // Read as it is, then, as a write-protected disk.
                if (copy != nullptr)
                    dsk_close(&copy);
                if (copy_fd >= 0)
                    close(copy_fd);
                return container_outcome::read;
            }
            dsk_close(&c.driver);
            close(c.fd);
            c.driver = copy;
            c.fd = copy_fd;
        }
        DSK_GEOMETRY any{};
        unsigned char status = 0;
        c.writable = dsk_drive_status(c.driver, &any, 0, &status) == DSK_ERR_OK &&
                     (status & DSK_ST3_RO) == 0;
        return container_outcome::read;
    }
    return container_outcome::not_a_container;
}

// One sector, by its place and by the cylinder and head its ID states, when they are not the
// place's own.
dsk_err_t read_sector(DSK_PDRIVER driver, const container_sector& s, uint8_t* bytes) {
    if (s.cylinder_field == s.cylinder && s.head_field == s.head)
        return dsk_pread(driver, &s.geometry, bytes, s.cylinder, s.head, s.id);
    int deleted = 0;
    return dsk_xread(driver, &s.geometry, bytes, s.cylinder, s.head, s.cylinder_field, s.head_field,
                     s.id, s.geometry.dg_secsize, &deleted);
}

dsk_err_t write_sector(DSK_PDRIVER driver, const container_sector& s, const uint8_t* bytes) {
    if (s.cylinder_field == s.cylinder && s.head_field == s.head)
        return dsk_pwrite(driver, &s.geometry, bytes, s.cylinder, s.head, s.id);
    return dsk_xwrite(driver, &s.geometry, bytes, s.cylinder, s.head, s.cylinder_field,
                      s.head_field, s.id, s.geometry.dg_secsize, 0);
}

// The child's part of read_container.
void read_in_child(const std::string& file, std::string& answer) {
    answer_writer out;
    opened_container c;
    container_tracks tracks;
    std::string reason;
    switch (open_container(file, c, reason)) {
    case container_outcome::not_a_container:
        out.number(answer_not_a_container);
        answer = std::move(out.result());
        return;
    case container_outcome::refused:
        out.number(answer_refused);
        out.text(reason);
        answer = std::move(out.result());
        return;
    case container_outcome::read:
        break;
    }
    if (!tracks.survey(c.driver, reason)) {
        out.number(answer_refused);
        out.text(reason);
        answer = std::move(out.result());
        return;
    }
    uint32_t size = tracks.sector_size();
    uint32_t count = tracks.sector_count();
    out.expect(size_t{count} * (size + 1) + c.kind.size() + 64);
    out.number(answer_read);
    out.text(c.kind);
    out.number(c.writable);
    out.number(size);
    out.number(tracks.cylinders());
    out.number(tracks.heads());
    out.number(tracks.sectors_per_track());
    // The sectors straight into the answer, and then whether each read.
    uint8_t* bytes = out.place(count * size);
    std::vector<uint8_t> readable(count);
    for (uint32_t n = 0; n < count; ++n) {
        const container_sector& s = tracks.sector(n);
        uint8_t* at = bytes + size_t{n} * size;
        readable[n] = s.present && read_sector(c.driver, s, at) == DSK_ERR_OK;
        if (!readable[n])
            std::memset(at, 0, size);
    }
    out.bytes(readable);
    answer = std::move(out.result());
}

// The child's part of rewrite_container: an empty answer when it cannot.
void rewrite_in_child(const std::string& file, const container_image& image,
                      const std::vector<uint8_t>& changed, std::string& answer) {
    opened_container c;
    container_tracks tracks;
    std::string reason;
    answer_writer out;
    auto fail = [&](const std::string& why) {
        out.number(1);
        out.text(why);
        answer = std::move(out.result());
    };
    if (open_container(file, c, reason) != container_outcome::read || !c.writable)
        return fail("LibDsk cannot write the container");
    if (!tracks.survey(c.driver, reason) || tracks.sector_count() != image.sector_count() ||
        tracks.sector_size() != image.sector_size)
        return fail("LibDsk reads the container otherwise than before");
    for (uint32_t n = 0; n < image.sector_count(); ++n) {
        if (changed[n] == 0)
            continue;
        dsk_err_t e = write_sector(c.driver, tracks.sector(n),
                                   image.bytes.data() + size_t{n} * image.sector_size);
        if (e != DSK_ERR_OK)
            return fail("LibDsk cannot write sector " + std::to_string(n) + ": " + libdsk_error(e));
    }
    dsk_err_t e = dsk_close(&c.driver);
    if (e != DSK_ERR_OK)
        return fail("LibDsk cannot write the container: " + libdsk_error(e));
    std::string rewritten;
    if (!read_whole_file(c.fd, rewritten))
        return fail("cannot read the container that LibDsk wrote");
    // Read back as the next run will read it: every sector that read before reads now, and
    // holds what the image does.
    opened_container written;
    container_tracks again;
    if (open_container(rewritten, written, reason) != container_outcome::read ||
        !again.survey(written.driver, reason) || again.sector_count() != image.sector_count() ||
        again.sector_size() != image.sector_size)
        return fail("LibDsk does not read the container it wrote as it read the old one");
    std::vector<uint8_t> sector(image.sector_size);
    for (uint32_t n = 0; n < image.sector_count(); ++n) {
        if (image.readable[n] != 0 &&
            (read_sector(written.driver, again.sector(n), sector.data()) != DSK_ERR_OK ||
             std::memcmp(sector.data(), image.bytes.data() + size_t{n} * image.sector_size,
                         sector.size()) != 0))
            return fail("LibDsk wrote sector " + std::to_string(n) + " of the container wrongly");
    }
    out.expect(rewritten.size() + 16);
    out.number(0);
    out.text(rewritten);
    answer = std::move(out.result());
}

} // namespace

container_outcome read_container(const std::string& file, container_image& image,
                                 std::string& reason) {
    std::string answer;
    if (!run_isolated([&](std::string& a) { read_in_child(file, a); }, libdsk_seconds, answer,
                      reason))
        return container_outcome::refused;
    answer_reader in(answer);
    uint32_t code = in.number();
    if (code == answer_not_a_container && in.ok())
        return container_outcome::not_a_container;
    if (code == answer_refused) {
        reason = in.text();
        if (in.ok())
            return container_outcome::refused;
    }
    if (code == answer_read) {
        image.kind = in.text();
        image.writable = in.number() != 0;
        image.sector_size = in.number();
        image.cylinders = in.number();
        image.heads = in.number();
        image.sectors_per_track = in.number();
        image.bytes = in.bytes();
        image.readable = in.bytes();
        if (in.ok() && image.readable.size() == image.sector_count() &&
            image.bytes.size() == size_t{image.sector_count()} * image.sector_size)
            return container_outcome::read;
    }
    reason = "LibDsk's process gave an answer that makes no sense";
    return container_outcome::refused;
}

bool rewrite_container(const std::string& file, const container_image& image,
                       const std::vector<uint8_t>& changed, std::string& rewritten,
                       std::string& reason) {
    std::string answer;
    if (!run_isolated([&](std::string& a) { rewrite_in_child(file, image, changed, a); },
                      libdsk_seconds, answer, reason))
        return false;
    answer_reader in(answer);
    uint32_t code = in.number();
    std::string text = in.text();
    if (!in.ok()) {
        reason = "LibDsk's process gave an answer that makes no sense";
        return false;
    }
    if (code != 0) {
        reason = text;
        return false;
    }
    rewritten = std::move(text);
    return true;
}

} // namespace fat
