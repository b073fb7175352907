/*
 * Builds FAT disk images in temporary folders with mkfs.fat and reads them back in two ways:
 * through mtools and fsck.fat, and by decoding the boot sector, FSInfo and the FATs straight from
 * the image's bytes. Commands reach the tools as shell text through run_tool, so the paths and
 * names put into them here go through shell_quoted first. The byte-level methods read the file
 * again at each call and keep nothing, so they follow what has been written to it since. A
 * partition before the volume shifts the byte offsets and the tools' targets alike.
 */
#include "fat_image.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <linux/fs.h>
#include <sstream>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// For the partitioned kinds, -h 2048 repeats partition_start, so that the hidden-sector count in
// the boot sector agrees with where the volume lies on the disk.
const image_kind image_kinds[9] = {
    {"diskette_160K", 160, "-F 12 -s 1 -r 64 -R 1 -M 0xFE -g 1/8", 0},
    {"diskette_360K", 360, "-F 12", 0},
    {"diskette_720K", 720, "-F 12", 0},
    {"diskette_1440K", 1440, "-F 12", 0},
    {"diskette_2880K", 2880, "-F 12", 0},
    {"volume_16M_FAT16", 16384, "-F 16", 0},
    {"partition_16M_FAT16", 16384, "-F 16 -h 2048", 2048},
    {"volume_64M_FAT32", 65536, "-F 32", 0},
    {"partition_64M_FAT32", 65536, "-F 32 -h 2048", 2048, 0x0C},
};

const image_kind volume_2G_FAT32 = {"volume_2G_FAT32", 2048 * 1024, "-F 32", 0};

tool_result run_tool(const std::string& command) {
    std::string line = "PATH=/usr/sbin:/sbin:$PATH MTOOLS_SKIP_CHECK=1 " + command + " 2>&1";
    FILE* pipe = popen(line.c_str(), "r");
    if (pipe == nullptr)
        throw std::runtime_error("cannot run " + command);
    tool_result result{0, ""};
    char buffer[4096];
    size_t n;
    // The output is drained to its end before pclose waits; a command with more output than the
    // pipe holds would otherwise never finish.
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.output.append(buffer, n);
    int status = pclose(pipe);
    // A shell that did not exit normally, or a failed pclose, gives -1, so callers need only
    // compare the status with 0.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Read in one go: a stream copy of a disk of megabytes grows its buffer many times.
std::string read_bytes(const std::string& path) {
    // Opened at its end, so that tellg gives the size. A file that cannot be opened gives the same
    // empty string as an empty one.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return "";
    std::string bytes(static_cast<size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

std::string read_bytes(const std::string& path, uint64_t offset, size_t count) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset));
    std::string bytes(count, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(count));
    // A range that runs past the end of the file comes back shorter than count, so a caller that
    // indexes the result must know that the bytes exist.
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

uint64_t size_of_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    return static_cast<uint64_t>(in.tellg());
}

void write_bytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string shell_quoted(const std::string& text) {
    std::string q = "'";
    // Inside single quotes the shell takes every character as it is, except the quote itself: that
    // one closes the string, adds an escaped quote and opens a new string. a'b becomes 'a'\''b'.
    for (char c : text)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

namespace {

std::string scratch_folder_for_image() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/fat_test.XXXXXX";
    // mkdtemp replaces the six X's in place, so after the call pattern holds the folder's real
    // name.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a scratch folder");
    return pattern;
}

} // namespace

// The bytes must come from an image of the same kind: the partition offset is taken from kind_,
// not looked up in the bytes.
scratch_image::scratch_image(const image_kind& kind, const std::string& bytes)
    : kind_(kind), folder_(scratch_folder_for_image()), path_(folder_ + "/disk.img") {
    write_bytes(path_, bytes);
}

scratch_image::scratch_image(const image_kind& kind)
    : kind_(kind), folder_(scratch_folder_for_image()), path_(folder_ + "/disk.img") {
    std::string made;
    // Above 1 GiB. Without -C mkfs.fat needs an existing file and takes the volume's size from it,
    // so truncate has to run first.
    if (kind.kilobytes > 1024 * 1024) {
        // mkfs.fat -C writes every byte; the tests want a sparse file.
        made = "truncate -s " + std::to_string(uint64_t{kind.kilobytes} * 1024) + " " +
               shell_quoted(path_) + " && mkfs.fat " + kind.mkfs_options + " " +
               shell_quoted(path_);
    } else if (kind.partition_start == 0) {
        made = "mkfs.fat -C " + std::string(kind.mkfs_options) + " " + shell_quoted(path_) + " " +
               std::to_string(kind.kilobytes);
    } else {
        // The file holds the gap and the volume: for 2048 sectors and 16384 KiB that is 1048576 +
        // 16777216 = 17825792 bytes. --offset counts 512-byte sectors, while the last argument
        // counts blocks of 1024 bytes.
        made =
            "truncate -s " +
            std::to_string(uint64_t{kind.partition_start} * 512 + uint64_t{kind.kilobytes} * 1024) +
            " " + shell_quoted(path_) + " && mkfs.fat " + kind.mkfs_options +
            " --offset=" + std::to_string(kind.partition_start) + " " + shell_quoted(path_) + " " +
            std::to_string(kind.kilobytes);
    }
    tool_result r = run_tool(made);
    if (r.status != 0)
        throw std::runtime_error("mkfs.fat failed: " + r.output);
    // The partition table is written after the volume is made and lies in sector 0, before the
    // volume's start. sfdisk takes the type as hexadecimal digits, so 0Ch is split into '0' and
    // 'c'; the size is in 512-byte sectors, two for each KiB.
    if (kind.partition_start != 0 && kind.partition_type != 0x06) {
        tool_result table = run_tool("echo 'start=" + std::to_string(kind.partition_start) +
                                     ", size=" + std::to_string(uint64_t{kind.kilobytes} * 2) +
                                     ", type=" + "0123456789abcdef"[kind.partition_type / 16] +
                                     "0123456789abcdef"[kind.partition_type % 16] +
                                     "' | sfdisk -q " + shell_quoted(path_));
        if (table.status != 0)
            throw std::runtime_error("sfdisk failed: " + table.output);
    } else if (kind.partition_start != 0) {
        // One primary partition of type 06h (FAT16) over the whole volume.
        std::string mbr(512, '\0');
        uint32_t start = kind.partition_start;
        uint32_t count = kind.kilobytes * 2;
        // The first of the four entries of the partition table: the active mark at 0, the type at
        // 4, the first sector at 8 and the sector count at 12, both little-endian. A count of
        // 32768 (8000h) is stored as 00 80 00 00. The cylinder, head and sector fields stay zero.
        char* entry = mbr.data() + 0x1BE;
        entry[0] = '\x80';
        entry[4] = '\x06';
        for (int i = 0; i < 4; ++i) {
            entry[8 + i] = static_cast<char>(start >> (8 * i));
            entry[12 + i] = static_cast<char>(count >> (8 * i));
        }
        mbr[510] = '\x55';
        mbr[511] = '\xAA';
        // Opened for reading as well as writing, because a stream opened for output alone would
        // truncate the image that mkfs.fat has just made.
        std::fstream f(path_, std::ios::binary | std::ios::in | std::ios::out);
        f.write(mbr.data(), 512);
    }
}

namespace {

// Sets or clears the immutable flag of a file, as chattr does; false when the file system or
// the user may not.
bool set_immutable(const std::string& path, bool immutable) {
    // Read-only is enough for the flag calls, and an immutable file could not be opened for
    // writing at all.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    // The flag is toggled only when it differs from the wanted state. A file already in that state
    // counts as done without the second call, which needs privileges.
    if (done && ((flags & FS_IMMUTABLE_FL) != 0) != immutable) {
        flags ^= FS_IMMUTABLE_FL;
        done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    close(fd);
    return done;
}

} // namespace

// In this process, not by the tools: the sweeps make and drop an image for every run.
scratch_image::~scratch_image() {
    // A file that forbid_writing made immutable cannot be deleted, so the flag comes off before
    // the folder is removed.
    set_immutable(path_, false);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

std::string scratch_image::mtools_image() const {
    std::string image = path_;
    // mtools takes the partition's place as a byte offset after "@@": sector 2048 gives
    // disk.img@@1048576.
    if (kind_.partition_start != 0)
        image += "@@" + std::to_string(volume_offset());
    return "-i " + shell_quoted(image);
}

tool_result scratch_image::mtools(const std::string& command, const std::string& arguments) const {
    return run_tool(command + " " + mtools_image() + " " + arguments);
}

void scratch_image::put(const std::string& dos_name, const std::string& bytes) const {
    std::string host = folder_ + "/put.bin";
    write_bytes(host, bytes);
    // -o overwrites a file of the same name without asking; a question would have nobody to answer
    // it.
    tool_result r = mtools("mcopy -o", shell_quoted(host) + " " + shell_quoted(dos_name));
    if (r.status != 0)
        throw std::runtime_error("mcopy failed: " + r.output);
}

std::string scratch_image::contents(const std::string& dos_name) const {
    std::string host = folder_ + "/got.bin";
    // A copy left by an earlier call must not pass for this one's result.
    std::remove(host.c_str());
    tool_result r = mtools("mcopy -n", shell_quoted(dos_name) + " " + shell_quoted(host));
    // The failure is returned as text, so a test that compares contents fails with the tool's own
    // message in view.
    if (r.status != 0)
        return "(mcopy failed: " + r.output + ")";
    return read_bytes(host);
}

namespace {

std::string trimmed(const std::string& text) {
    size_t first = text.find_first_not_of(" \n");
    size_t last = text.find_last_not_of(" \n");
    return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

} // namespace

std::string scratch_image::attributes(const std::string& dos_name) const {
    std::string out = mtools("mattrib", shell_quoted(dos_name)).output;
    size_t colon = out.find("::");
    // The letters stand before the file's "::" path. Without a "::" the whole output is kept, so
    // an error message reaches the caller.
    return trimmed(out.substr(0, colon));
}

std::string scratch_image::clusters(const std::string& dos_name) const {
    std::string out = mtools("mshowfat", shell_quoted(dos_name)).output;
    size_t at = out.find('<');
    return at == std::string::npos ? out : trimmed(out.substr(at));
}

tool_result scratch_image::fsck(const std::string& options) const {
    std::string target = shell_quoted(path_);
    // fsck.fat is given a bare volume, so a partition is first copied out to volume.img. The
    // report is therefore about the image as it was at this call, and each call copies it again.
    if (kind_.partition_start != 0) {
        std::string volume = folder_ + "/volume.img";
        run_tool("dd if=" + target + " of=" + shell_quoted(volume) +
                 " bs=512 skip=" + std::to_string(kind_.partition_start) + " status=none");
        target = shell_quoted(volume);
    }
    return run_tool("fsck.fat -n " + options + " " + target);
}

std::string scratch_image::fsck_report() const {
    return fsck_findings(fsck(""));
}

// A clean run prints only its version line and the count line, such as "IMAGE: 3 files, 20/354
// clusters". One line of another form, even a blank one, or a non-zero status returns the whole
// output. The 9 is the length of " clusters", and the size test before it keeps the subtraction
// from wrapping on short lines.
std::string fsck_findings(const tool_result& r) {
    std::istringstream lines(r.output);
    bool findings = r.status != 0;
    for (std::string line; std::getline(lines, line);) {
        bool version = line.rfind("fsck.fat ", 0) == 0;
        bool count = line.find(" files, ") != std::string::npos && line.size() > 9 &&
                     line.compare(line.size() - 9, 9, " clusters") == 0;
        findings = findings || !(version || count);
    }
    return findings ? r.output : "";
}

// fsck.fat -v ends with "IMAGE: 3 files, 20/354 clusters".
uint32_t scratch_image::free_clusters() const {
    std::string out = fsck("-v").output;
    // Searched from the end, because the image's path has slashes too. In "20/354 clusters" the
    // last slash and the space before it enclose the 20, stoul stops after 354, and the result is
    // 334.
    size_t slash = out.rfind('/');
    size_t used = out.rfind(' ', slash);
    if (slash == std::string::npos || used == std::string::npos)
        throw std::runtime_error("fsck.fat gave no cluster count: " + out);
    return static_cast<uint32_t>(std::stoul(out.substr(slash + 1)) -
                                 std::stoul(out.substr(used + 1, slash - used - 1)));
}

uint32_t scratch_image::cluster_size() const {
    return sector_size() * static_cast<uint8_t>(read_bytes(path_, volume_offset() + 0x0D, 1)[0]);
}

// A little-endian 16-bit field of the boot sector: bytes 00 02 at 0Bh give 0200h, or 512. Only 64
// bytes are read, so `at` may be 62 at most.
uint32_t scratch_image::boot_word(size_t at) const {
    std::string boot = read_bytes(path_, volume_offset(), 64);
    return static_cast<uint8_t>(boot[at]) | static_cast<uint8_t>(boot[at + 1]) << 8;
}

uint32_t scratch_image::sector_size() const {
    return boot_word(0x0B);
}

uint32_t scratch_image::reserved_sectors() const {
    return boot_word(0x0E);
}

uint32_t scratch_image::fat_count() const {
    // The number of FATs is a single byte; the mask drops its neighbour at 11h, which boot_word
    // reads along with it.
    return boot_word(0x10) & 0xFF;
}

uint32_t scratch_image::fat_sectors() const {
    // FAT32 keeps a 32-bit count at 24h, put together here from two words; FAT12 and FAT16 keep a
    // 16-bit one at 16h.
    return is_fat32() ? boot_word(0x24) | boot_word(0x26) << 16 : boot_word(0x16);
}

bool scratch_image::is_fat32() const {
    // The 16-bit count of sectors per FAT is zero on FAT32, which has the wider field instead.
    return boot_word(0x16) == 0;
}

uint32_t scratch_image::fsinfo_sector() const {
    // On FAT12 and FAT16 the bytes at 30h belong to other fields, so they are not read as a sector
    // number.
    return is_fat32() ? boot_word(0x30) : 0;
}

uint32_t scratch_image::fsinfo_long(uint32_t at) const {
    std::string bytes =
        read_bytes(path_, volume_offset() + fsinfo_sector() * sector_size() + at, 4);
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<uint8_t>(bytes[static_cast<size_t>(i)]);
    return value;
}

uint32_t scratch_image::fsinfo_free_count() const {
    return fsinfo_long(0x1E8);
}

uint32_t scratch_image::fsinfo_next_free() const {
    return fsinfo_long(0x1EC);
}

std::string scratch_image::fat_copy(uint32_t copy) const {
    uint64_t size = uint64_t{fat_sectors()} * sector_size();
    // The copies follow the reserved sectors one after another. With 1 reserved sector and 9
    // sectors per FAT, copy 1 starts at sector 10 of the volume, byte 5120 for 512-byte sectors.
    uint64_t at =
        volume_offset() + (reserved_sectors() + uint64_t{copy} * fat_sectors()) * sector_size();
    return read_bytes(path_, at, size);
}

std::string scratch_image::reserved_bytes() const {
    std::string bytes = read_bytes(path_, 0, volume_offset() + reserved_sectors() * sector_size());
    // FSInfo's free count and next free cluster are the file system's to keep.
    if (is_fat32() && fsinfo_sector() != 0 && fsinfo_sector() < reserved_sectors())
        bytes.replace(volume_offset() + fsinfo_sector() * sector_size() + 0x1E8, 8, 8, '\0');
    return bytes;
}

// Rewrites each FAT copy whole with one entry changed. The cluster must lie within the FAT, since
// the index is not checked. With 32 bits the top four are written too, so a test can set them.
void scratch_image::set_fat_entry(uint32_t cluster, uint32_t value, unsigned bits) const {
    for (uint32_t copy = 0; copy < fat_count(); ++copy) {
        // Relative to the volume's start, because patch adds the partition's offset itself.
        uint64_t fat = (reserved_sectors() + uint64_t{copy} * fat_sectors()) * sector_size();
        std::string image = fat_copy(copy);
        auto byte = [&](uint64_t at) -> char& { return image[at]; };
        if (bits == 32) {
            for (int i = 0; i < 4; ++i)
                byte(cluster * 4 + i) = static_cast<char>(value >> (8 * i));
        } else if (bits == 16) {
            byte(cluster * 2) = static_cast<char>(value);
            byte(cluster * 2 + 1) = static_cast<char>(value >> 8);
        } else {
            // Two 12-bit entries share three bytes. Cluster 3 starts in byte 4 and keeps the low
            // four bits of the pair: A5 A5 with 123h becomes 35 12. Cluster 2 starts in byte 3 and
            // keeps the high four: A5 A5 becomes 23 A1. The value must fit 12 bits, or an even
            // cluster's write spills into its neighbour.
            uint64_t at = cluster * 3 / 2;
            uint32_t pair = static_cast<uint8_t>(byte(at)) | static_cast<uint8_t>(byte(at + 1))
                                                                 << 8;
            pair = cluster % 2 == 0 ? (pair & 0xF000) | value : (pair & 0x000F) | value << 4;
            byte(at) = static_cast<char>(pair);
            byte(at + 1) = static_cast<char>(pair >> 8);
        }
        patch(fat, image);
    }
}

void scratch_image::patch(uint64_t offset, const std::string& bytes) const {
    // Opening for reading and writing keeps the bytes around the patch; a patch that runs past the
    // end makes the file longer.
    std::fstream f(path_, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(static_cast<std::streamoff>(volume_offset() + offset));
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool forbid_writing(const std::string& path) {
    // Permission bits do not stop root, so root needs the immutable flag. Either step may fail on
    // some file systems, so the answer comes from trying to open the file and not from their
    // results.
    if (geteuid() == 0)
        set_immutable(path, true);
    else
        chmod(path.c_str(), 0444);
    int fd = open(path.c_str(), O_RDWR);
    if (fd < 0)
        return true;
    close(fd);
    return false;
}
