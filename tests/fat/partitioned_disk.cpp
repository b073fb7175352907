/*
 * Gives each test a private hard disk image with one primary and two logical FAT partitions, and
 * the means to fill, inspect and damage it. The image is built once a process by sfdisk and
 * mkfs.fat, and each partitioned_disk copies it into a scratch folder that its destructor removes.
 * Files go in and out through mtools at a partition's byte offset, while the tables are changed by
 * writing bytes straight into the image. Failures of the tools while making, copying or filling a
 * disk are thrown as runtime_error.
 */
#include "partitioned_disk.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

// The partitions that get a file system; the extended partition that holds the logical ones is not
// among them.
const disk_partition volumes[] = {primary_1, logical_5, logical_6};

std::string little_endian(uint32_t value) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>(value >> (8 * i));
    return bytes;
}

} // namespace

namespace {

// mkdtemp replaces the X's in place, so the pattern must be a writable buffer and afterwards holds
// the folder's real name. Removing the folder is left to the caller.
std::string scratch_folder_for_disk() {
    std::string pattern = (std::filesystem::temp_directory_path() / "partitioned_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a scratch folder");
    return pattern;
}

// The disk as the tools make it, once a process: sfdisk takes a while.
class made_disk {
  public:
    // path_ is built from folder_, so folder_ has to stay declared first.
    made_disk() : folder_(scratch_folder_for_disk()), path_(folder_ + "/hd.img") {
        std::string quoted = shell_quoted(path_);
        uint64_t size = logical_6.offset() + uint64_t{logical_6.sectors} * 512;
        // The numbers in the sfdisk script must agree with the disk_partition constants, which
        // place the file systems and set the size of the image.
        std::string made = "truncate -s " + std::to_string(size) + " " + quoted +
                           " && printf 'start=64, size=8192, type=06\\nstart=8256, type=05\\n"
                           "start=8320, size=8192, type=06\\nstart=16576, size=73728, "
                           "type=0C\\n' | sfdisk -q " +
                           quoted;
        // mkfs.fat takes the offset in sectors but the size in blocks of 1 KiB, hence the half:
        // 8192 sectors are 4096 blocks. The order of the redirections sends its errors to the
        // output that is kept and drops the rest.
        for (const disk_partition& p : volumes)
            made += " && mkfs.fat -F " + std::string(p.number == 6 ? "32" : "16") +
                    " -s 1 --offset " + std::to_string(p.start) + " " + quoted + " " +
                    std::to_string(p.sectors / 2) + " 2>&1 >/dev/null";
        tool_result r = run_tool(made);
        if (r.status != 0)
            throw std::runtime_error("the partitioned disk could not be made: " + r.output);
    }
    ~made_disk() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    const std::string& path() const { return path_; }

  private:
    std::string folder_;
    std::string path_;
};

} // namespace

// The static disk is made by the first constructor that runs and removed when the process ends;
// later ones only pay for the copy.
partitioned_disk::partitioned_disk()
    : folder_(scratch_folder_for_disk()), path_(folder_ + "/hd.img") {
    static const made_disk made;
    tool_result r =
        run_tool("cp --sparse=always " + shell_quoted(made.path()) + " " + shell_quoted(path_));
    if (r.status != 0)
        throw std::runtime_error("the partitioned disk could not be copied: " + r.output);
}

partitioned_disk::~partitioned_disk() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

// After @@, mtools expects the offset in bytes: a partition at sector 64 begins at 32768.
tool_result partitioned_disk::mtools(const disk_partition& p, const std::string& command,
                                     const std::string& arguments) const {
    return run_tool(command + " -i " + shell_quoted(path_) + "@@" + std::to_string(p.offset()) +
                    " " + arguments);
}

void partitioned_disk::put(const disk_partition& p, const std::string& dos_name,
                           const std::string& bytes) const {
    std::string host = folder_ + "/put.tmp";
    write_bytes(host, bytes);
    tool_result r = mtools(p, "mcopy -o", shell_quoted(host) + " " + shell_quoted(dos_name));
    std::filesystem::remove(host);
    if (r.status != 0)
        throw std::runtime_error("mcopy failed: " + r.output);
}

std::string partitioned_disk::contents(const disk_partition& p, const std::string& dos_name) const {
    return mtools(p, "mtype", shell_quoted(dos_name)).output;
}

std::string partitioned_disk::names(const disk_partition& p) const {
    return mtools(p, "mdir -b", "::/").output;
}

// The partition is copied to a file of its own, as fsck.fat expects the volume at the start of
// what it checks. The option -n keeps it from repairing anything.
std::string partitioned_disk::fsck_report(const disk_partition& p) const {
    std::string copy = folder_ + "/partition.img";
    write_bytes(copy, bytes_of(p));
    tool_result r = run_tool("fsck.fat -n " + shell_quoted(copy));
    std::filesystem::remove(copy);
    return fsck_findings(r);
}

std::string partitioned_disk::bytes_of(const disk_partition& p) const {
    return read_bytes(path_, p.offset(), size_t{p.sectors} * 512);
}

uint64_t partitioned_disk::digest() const {
    std::ifstream in(path_, std::ios::binary);
    std::string chunk(1 << 20, '\0');
    uint64_t hash = 14695981039346656037u; // FNV-1a, over words of 8 bytes
    // The last, short read fails but still delivers bytes, which gcount shows; the read after it
    // gives 0 and ends the loop. The chunk size is a multiple of 8, so only the last word of the
    // file can be short, and its missing bytes count as zero.
    while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
        size_t got = static_cast<size_t>(in.gcount());
        for (size_t at = 0; at < got; at += 8) {
            uint64_t word = 0;
            for (size_t i = 0; i < 8 && at + i < got; ++i)
                word |= uint64_t{static_cast<uint8_t>(chunk[at + i])} << (8 * i);
            hash = (hash ^ word) * 1099511628211u;
        }
    }
    return hash;
}

// Opening for both reading and writing keeps the existing contents, where writing alone would
// empty the file. The stream closes on return, so a mount that follows sees the bytes.
void partitioned_disk::patch(uint64_t offset, const std::string& bytes) const {
    std::fstream file(path_, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(static_cast<std::streamoff>(offset));
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Slots count from 0 and take 16 bytes each from 0x1BE: slot 1 of sector 0 begins at byte 462, its
// type is at 466 and its start at 470. Only type, start and count are written. The start goes in
// as given, so for a table in the chain the caller must already have made it relative.
void partitioned_disk::set_entry(uint32_t table_sector, int slot, uint8_t type, uint32_t start,
                                 uint32_t count) const {
    uint64_t entry = uint64_t{table_sector} * 512 + 0x1BE + 16 * slot;
    patch(entry + 4, std::string(1, static_cast<char>(type)));
    patch(entry + 8, little_endian(start) + little_endian(count));
}
