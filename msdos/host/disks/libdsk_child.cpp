#include "disks/libdsk_child.h"

#include <cerrno>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

#include "disks/container_framing.h"
#include "disks/container_tracks.h"
#include "disks/process_messages.h"
#include "disks/teledisk_sectors.h"
#include "host/posix_files.h"

namespace disks {

namespace {

// LibDsk's drivers of containers that it recognises by their content (no two take the same
// file), the Rainbow's archive forms first, since each that declines has read the file. Its
// other drivers take any file as a raw image, or are a drive, a folder or a serial line
// rather than a file.
const char* const container_kinds[] = {"imd",    "tele", "dsk", "edsk", "apridisk",
                                       "copyqm", "ldbs", "sap", "qrst", "ydsk"};

// LibDsk's words for an error; a failed read of its own file, which is in memory, means the
// file ends before its contents do, and LibDsk's text for it would name a stale errno.
std::string libdsk_error(dsk_err_t e) {
    if (e == DSK_ERR_SYSERR)
        return "it ends before its last track does";
    return dsk_strerror(e);
}

std::string name_of(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

// In the child: the container in a memory file opened by the driver that recognises it, as an
// uncompressed container that LibDsk can write where it reads only the compressed form.
// It is closed before the child ends, as a leak checker wants it.
struct opened_container {
    int fd = -1; // the memory file that LibDsk reads and writes
    DSK_PDRIVER driver = nullptr;
    std::string kind;
    bool writable = false;
    bool copied = false;       // into a memory file of its own, uncompressed
    container_framing framing; // of the file as it was given, padding and all
    // The TeleDisk file's sectors whose data do not hold to their check, which LibDsk reads
    // as good.
    std::vector<teledisk_sector> wrong_checks;
    ~opened_container() { release(); }
    void release() {
        if (driver != nullptr)
            dsk_close(&driver);
        if (fd >= 0)
            close(fd);
        driver = nullptr;
        fd = -1;
    }
    // `other`'s driver and memory file, which `other` no longer holds.
    void take(opened_container& other) {
        release();
        driver = other.driver;
        fd = other.fd;
        kind = other.kind;
        writable = other.writable;
        copied = other.copied;
        framing = other.framing;
        wrong_checks = std::move(other.wrong_checks);
        other.driver = nullptr;
        other.fd = -1;
    }
};

// The container in the memory file `fd`, which `c` takes over, without its padding.
container_outcome open_container(int fd, opened_container& c, std::string& reason) {
    c.fd = fd;
    std::string bytes;
    if (c.fd < 0 || !read_whole_file(c.fd, bytes)) {
        reason = no_working_copy();
        return container_outcome::refused;
    }
    c.framing = framing_of(bytes);
    if (c.framing.length < bytes.size() && ftruncate(c.fd, c.framing.length) != 0) {
        reason = no_working_copy();
        return container_outcome::refused;
    }
    teledisk_file walked;
    if (walk_teledisk(bytes, walked))
        c.wrong_checks = wrong_checks(walked);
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
            int copy_fd = memory_file();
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
            c.copied = true;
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

// Whether the `size` bytes at `bytes` are all zeros: the first is, and each is the one after it.
bool all_zeros(const uint8_t* bytes, size_t size) {
    return size == 0 || (bytes[0] == 0 && std::memcmp(bytes, bytes + 1, size - 1) == 0);
}

// Whether the sector `s` is one of the TeleDisk sectors `wrong`.
bool among(const container_sector& s, const std::vector<teledisk_sector>& wrong) {
    for (const teledisk_sector& w : wrong) {
        if (s.cylinder == w.track_cylinder && s.head == w.track_head && s.id == w.id &&
            s.cylinder_field == w.cylinder && s.head_field == w.head)
            return true;
    }
    return false;
}

// What the child holds from the read to the last rewrite.
struct child_state {
    opened_container container;
    container_tracks tracks;
    std::vector<uint8_t> readable;
    // The file as it was read, which every rewrite keeps.
    container_framing framing;
    std::vector<teledisk_sector> wrong_checks;
};

message_writer refusal(answer_code code, const std::string& reason) {
    message_writer out;
    out.number(code);
    if (code == answer_refused)
        out.text(reason);
    return out;
}

// In the child: the container in the memory file `shared_file` opened and surveyed, its sectors
// read into `sectors`.
message_writer read_in_child(int shared_file, uint8_t* sectors, child_state& state) {
    opened_container& c = state.container;
    std::string reason;
    switch (open_container(dup(shared_file), c, reason)) {
    case container_outcome::not_a_container:
        return refusal(answer_not_a_container, "");
    case container_outcome::refused:
        return refusal(answer_refused, reason);
    case container_outcome::read:
        break;
    }
    container_tracks& tracks = state.tracks;
    if (!tracks.survey(c.driver, reason))
        return refusal(answer_refused, reason);
    uint32_t size = tracks.sector_size();
    uint32_t count = tracks.sector_count();
    state.framing = c.framing;
    state.wrong_checks = c.wrong_checks;
    state.readable.assign(count, 0);
    // The shared memory starts as zeros, and a page of it is made only when first written: a
    // sector of zeros, as most of a freshly formatted disk, is left to it, and one that does
    // not read stays zeros.
    std::vector<uint8_t> sector(size);
    for (uint32_t n = 0; n < count; ++n) {
        const container_sector& s = tracks.sector(n);
        state.readable[n] = s.present && !among(s, c.wrong_checks) &&
                            read_sector(c.driver, s, sector.data()) == DSK_ERR_OK;
        if (state.readable[n] && !all_zeros(sector.data(), size))
            std::memcpy(sectors + size_t{n} * size, sector.data(), size);
    }
    message_writer out;
    out.number(answer_read);
    out.text(c.kind);
    out.number(c.writable);
    out.number(size);
    out.number(tracks.cylinders());
    out.number(tracks.heads());
    out.number(tracks.sectors_per_track());
    out.bytes(state.readable);
    return out;
}

// In the child: the container rewritten into `shared_file` with the sectors that `changed`
// marks taken from `sectors`; false with a one-line `reason` when it cannot be.
bool rewrite_in_child(const std::vector<uint8_t>& changed, const uint8_t* sectors, int shared_file,
                      child_state& state, std::string& reason) {
    opened_container& c = state.container;
    const container_tracks& tracks = state.tracks;
    uint32_t size = tracks.sector_size();
    uint32_t count = tracks.sector_count();
    if (!c.writable || changed.size() != count) {
        reason = "LibDsk cannot write the container";
        return false;
    }
    for (uint32_t n = 0; n < count; ++n) {
        if (changed[n] == 0)
            continue;
        dsk_err_t e = write_sector(c.driver, tracks.sector(n), sectors + size_t{n} * size);
        if (e != DSK_ERR_OK) {
            reason = "LibDsk cannot write sector " + std::to_string(n) + ": " + libdsk_error(e);
            return false;
        }
    }
    // An ImageDisk file gets its own header and comment back below, so LibDsk is given none
    // to write: it writes past its buffer with some comments it read itself (a NUL in one).
    if (c.kind == "imd")
        dsk_set_comment(c.driver, "");
    dsk_err_t e = dsk_close(&c.driver);
    if (e != DSK_ERR_OK) {
        reason = "LibDsk cannot write the container: " + libdsk_error(e);
        return false;
    }
    // Where LibDsk worked on an uncompressed copy (of a TeleDisk file with advanced
    // compression), the copy is what it wrote. It goes into the shared file with the old
    // file's framing and the checks it gave bad sectors, before it is read back: by place,
    // since that file's position is the parent's too.
    std::string rewritten;
    if (!read_whole_file(c.copied ? c.fd : shared_file, rewritten)) {
        reason = "cannot read the container that LibDsk wrote";
        return false;
    }
    if (!frame_again(rewritten, state.framing) ||
        (!state.wrong_checks.empty() && !restore_checks(rewritten, state.wrong_checks))) {
        reason = "LibDsk wrote the container in another form than it read it";
        return false;
    }
    if (ftruncate(shared_file, 0) != 0 ||
        !pwrite_fully(shared_file, rewritten.data(), rewritten.size(), 0)) {
        reason = "cannot read the container that LibDsk wrote";
        return false;
    }
    state.framing = framing_after(state.framing, rewritten);
    return true;
}

// In the child: the container rewritten into `shared_file`, read back from a copy as the next
// run will read it, every sector that read before reading now and holding what `sectors`
// holds, as a message of the verdict. A container that reads back alike is the one that the
// next rewrite starts from: LibDsk closed the old one to write it.
message_writer check_in_child(int shared_file, const uint8_t* sectors, child_state& state) {
    uint32_t size = state.tracks.sector_size();
    uint32_t count = state.tracks.sector_count();
    opened_container written;
    container_tracks again;
    std::string reason;
    message_writer out;
    int copy = memory_file();
    if (copy >= 0 && !copy_whole_file(shared_file, copy)) {
        close(copy);
        copy = -1;
    }
    if (open_container(copy, written, reason) != container_outcome::read ||
        !again.survey(written.driver, reason) || again.sector_count() != count ||
        again.sector_size() != size) {
        out.text("LibDsk does not read the container it wrote as it read the old one");
        return out;
    }
    std::vector<uint8_t> sector(size);
    for (uint32_t n = 0; n < count; ++n) {
        if (state.readable[n] != 0 &&
            (read_sector(written.driver, again.sector(n), sector.data()) != DSK_ERR_OK ||
             std::memcmp(sector.data(), sectors + size_t{n} * size, size) != 0)) {
            out.text("LibDsk wrote sector " + std::to_string(n) + " of the container wrongly");
            return out;
        }
    }
    // It lies in a memory file of its own, so what LibDsk writes next is copied into the
    // shared one, as for a container copied uncompressed.
    state.container.take(written);
    state.container.copied = true;
    state.tracks = std::move(again);
    out.text("");
    return out;
}

} // namespace

// Why a container's bytes could not be copied into memory, errno telling.
std::string no_working_copy() {
    return std::string("cannot make a working copy of the container: ") + std::strerror(errno);
}

// An empty file in memory, for a container's bytes.
int memory_file() {
    return memfd_create("container", MFD_CLOEXEC);
}

// The child's life: the read when it starts, then, for each write-back of the run, the rewrite
// and its check, which the host need not wait for to write the new container.
void serve_in_child(isolated_channel& channel) {
    uint8_t* sectors = channel.shared();
    int shared_file = channel.lent(0);
    child_state state;
    if (!channel.tell(read_in_child(shared_file, sectors, state).message()))
        return;
    std::string request;
    while (state.container.driver != nullptr && channel.listen(request)) {
        message_reader in(request);
        std::vector<uint8_t> changed = in.bytes();
        if (!in.ok())
            return;
        std::string reason;
        bool rewritten = rewrite_in_child(changed, sectors, shared_file, state, reason);
        message_writer answer;
        answer.number(rewritten ? 0 : 1);
        if (!rewritten)
            answer.text(reason);
        if (!channel.tell(answer.message()) || !rewritten ||
            !channel.tell(check_in_child(shared_file, sectors, state).message()))
            return;
    }
}

} // namespace disks
