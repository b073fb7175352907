/*
 * Keeps one in-memory file for the life of the process and reaches it in two ways: by descriptor
 * to lay and inspect it, and by path so that the disk code opens it like any image file. For each
 * input the file is laid with lay_image, mounted, and compared by check_image_after with a copy of
 * its bytes taken before the run. That check works out the writable ranges from the old bytes
 * themselves and does not ask the mounted volume.
 */
#include "fat_image_file.h"

#include <cstring>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

#include "disks/disk.h"
#include "host/posix_files.h"
#include "scratch.h"

namespace {

int image_fd() {
    static int fd = -1;
    if (fd < 0) {
        fd = memfd_create("fat_image", MFD_CLOEXEC);
        if (fd < 0)
            give_up("memfd_create");
    }
    return fd;
}

// Opening this path makes a new open of the file, so its permission bits are checked again; a
// duplicated descriptor would skip that check.
std::string image_path() {
    return "/proc/self/fd/" + std::to_string(image_fd());
}

} // namespace

std::string image_file_path() {
    return image_path();
}

std::string image_bytes() {
    return whole_file(image_fd());
}

void lay_image(const uint8_t* head, size_t head_size, size_t length, bool read_only) {
    int fd = image_fd();
    // The mode comes first because the last input may have left it at 0444. Cutting to zero drops
    // the old bytes, so whatever the file grows by later reads as zeros.
    if (fchmod(fd, 0644) != 0 || ftruncate(fd, 0) != 0)
        give_up("emptying the image");
    if (!pwrite_fully(fd, head, head_size, 0))
        give_up("writing the image");
    // A `length` below `head_size` cuts the head short.
    if (ftruncate(fd, static_cast<off_t>(length)) != 0)
        give_up("sizing the image");
    if (read_only && fchmod(fd, 0444) != 0)
        give_up("making the image read-only");
}

std::unique_ptr<fat::volume> mount(bool read_only, std::string& reason) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    // Version 3 of the capability calls passes two structures, for the low and high 32
    // capabilities.
    __user_cap_data_struct held[2] = {};
    if (read_only) {
        if (syscall(SYS_capget, &header, held) != 0)
            give_up("capget");
        __user_cap_data_struct lowered[2] = {held[0], held[1]};
        // Only the effective bit goes; the permitted set keeps it, so the capset below can raise
        // it again.
        lowered[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
        if (syscall(SYS_capset, &header, lowered) != 0)
            give_up("capset");
    }
    // A constant time, so that stamps don't differ from one run of an input to the next.
    auto clock = [] { return dos_file_time{0x6000, 0x5A21}; };
    disks::disk_match opened = disks::open_disk(image_path(), disks::disk_access::as_allowed);
    std::unique_ptr<fat::volume> volume;
    if (opened.outcome == disks::layout_outcome::found)
        volume =
            fat::volume::mount(std::move(opened.disk), std::move(opened.volume), clock, reason);
    else
        reason = opened.reason;
    // Reached after a failed mount too, so the capability is always back before the next input.
    if (read_only && syscall(SYS_capset, &header, held) != 0)
        give_up("capset");
    return volume;
}

namespace {

// Low byte first: 00 02 gives 0x0200, or 512. The caller makes sure that both bytes exist.
uint32_t word_at(const std::string& bytes, size_t at) {
    return static_cast<uint8_t>(bytes[at]) | uint32_t{static_cast<uint8_t>(bytes[at + 1])} << 8;
}

uint32_t long_at(const std::string& bytes, size_t at) {
    return word_at(bytes, at) | word_at(bytes, at + 2) << 16;
}

} // namespace

uint32_t stated_cluster_size(const std::string& image) {
    // Bytes per sector times sectors per cluster: 512 * 4 gives 2048. A zero in either field falls
    // back to 512.
    uint32_t size =
        image.size() >= 512 ? word_at(image, 0x0B) * static_cast<uint8_t>(image[0x0D]) : 0;
    return size != 0 ? size : 512;
}

namespace {

// Half open: `end` is one past the last byte.
struct byte_range {
    uint64_t begin;
    uint64_t end;
};

// The bytes that a boot sector at `base` lets the file system write: from its first FAT to the
// end of its last sector. Empty when there is no parameter block to read there.
byte_range own_sectors(const std::string& image, uint64_t base) {
    if (base + 512 > image.size())
        return {0, 0};
    uint32_t sector_size = word_at(image, base + 0x0B);
    if (sector_size < 128 || sector_size > 4096 || (sector_size & (sector_size - 1)) != 0)
        return {0, 0};
    uint32_t reserved = word_at(image, base + 0x0E);
    // The 16-bit sector count; zero means that the 32-bit one holds the total.
    uint32_t total = word_at(image, base + 0x13);
    if (total == 0)
        total = long_at(image, base + 0x20);
    // With base 0, 512-byte sectors, 1 reserved and 720 in total, this gives 512 to 368640.
    return {base + uint64_t{reserved} * sector_size, base + uint64_t{total} * sector_size};
}

// The volumes that the image may be taken for: one whose boot sector is the file's first, and
// the first FAT partition of a partition table.
std::vector<byte_range> possible_volumes(const std::string& image) {
    std::vector<byte_range> volumes{own_sectors(image, 0)};
    if (image.size() >= 512 && word_at(image, 510) == 0xAA55) {
        for (size_t entry = 0x1BE; entry < 0x1FE; entry += 16) {
            uint8_t type = static_cast<uint8_t>(image[entry + 4]);
            if (type == 0x01 || type == 0x04 || type == 0x06 || type == 0x0E) {
                // The entry's start counts 512-byte sectors: 63 puts the boot sector at byte
                // 32256.
                volumes.push_back(own_sectors(image, uint64_t{long_at(image, entry + 8)} * 512));
                break;
            }
        }
    }
    return volumes;
}

std::string range_text(uint64_t begin, uint64_t end) {
    return std::to_string(begin) + " to " + std::to_string(end);
}

} // namespace

void check_image_after(const std::string& before, bool may_change, const char* when) {
    struct stat st;
    if (fstat(image_fd(), &st) != 0)
        give_up("fstat");
    if (static_cast<uint64_t>(st.st_size) != before.size())
        fail_showing("the image file changed its size", "before", std::to_string(before.size()),
                     "after", std::to_string(st.st_size));
    std::string after = whole_file(image_fd());
    if (after == before)
        return;
    if (!may_change)
        fail_showing(when, "before", before, "after", after);
    // The sizes match and the contents differ, so both scans stop inside the strings. "AAAA"
    // turned into "ABCA" gives 1 to 3.
    uint64_t first = 0;
    while (before[first] == after[first])
        ++first;
    uint64_t last = after.size();
    while (before[last - 1] == after[last - 1])
        --last;
    // One volume must hold the whole span; changes spread over two candidates fail even if each
    // lies within one.
    for (const byte_range& volume : possible_volumes(before)) {
        if (volume.begin <= first && last <= volume.end)
            return;
    }
    fail_showing("bytes outside the volume's own sectors changed", "changed",
                 range_text(first, last), "volume", [&] {
                     std::string text;
                     for (const byte_range& v : possible_volumes(before))
                         text += range_text(v.begin, v.end) + "; ";
                     return text;
                 }());
}
