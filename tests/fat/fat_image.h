// Scratch disk images for the FAT tests, made and read back with tools that are not ours:
// mkfs.fat and fsck.fat (dosfstools) and mtools.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "dos_calls.h"

struct image_kind {
    const char* name;
    uint32_t kilobytes; // of the volume
    const char* mkfs_options;
    uint32_t partition_start; // sectors of 512 bytes before the volume, behind an MBR; 0 for none
    // The partition's type, FAT32's (0Ch) written by sfdisk; FAT16's (06h) by hand.
    uint8_t partition_type = 0x06;
};

inline void PrintTo(const image_kind& kind, std::ostream* out) {
    *out << kind.name;
}

// Every PC diskette, a FAT16 volume, and a hard disk with one FAT16 partition; a FAT32 volume
// and a hard disk with one FAT32 partition, as mkfs.fat -F 32 makes them.
extern const image_kind image_kinds[9];

// A FAT32 volume of 2 GiB in a sparse file, for the tests that read no whole image.
extern const image_kind volume_2G_FAT32;

struct tool_result {
    int status;
    std::string output; // standard output and error
};

// Runs a shell command with the system tools on the path and mtools' geometry check off.
tool_result run_tool(const std::string& command);

std::string read_bytes(const std::string& path);
std::string read_bytes(const std::string& path, uint64_t offset, size_t count);
uint64_t size_of_file(const std::string& path);
void write_bytes(const std::string& path, const std::string& bytes);
std::string shell_quoted(const std::string& text);

// Makes the host refuse to open `path` for writing (for root only an immutable file is such
// a file; scratch_image takes the flag off again) and gives whether it now does.
bool forbid_writing(const std::string& path);

// The stamp that the tests' clock gives: 3 February 2001, 04:05:06.
constexpr dos_file_time test_stamp{4 << 11 | 5 << 5 | 3, 21 << 9 | 2 << 5 | 3};

// What fsck.fat -n said, when it found anything: empty when it said nothing but its version and
// the count of files (some findings, an orphaned long name part among them, leave its exit
// status 0).
std::string fsck_findings(const tool_result& r);

// A scratch folder with one image in it, removed with it.
class scratch_image {
  public:
    explicit scratch_image(const image_kind& kind);
    // An image of that kind with the bytes of one made before.
    scratch_image(const image_kind& kind, const std::string& bytes);
    ~scratch_image();

    const std::string& path() const { return path_; }
    const std::string& folder() const { return folder_; }
    // "-i IMAGE" for mtools, with the partition's offset when there is one.
    std::string mtools_image() const;
    // Runs an mtools command (`mcopy`, `mtype` ...) on the image: `arguments` follow "-i IMAGE".
    tool_result mtools(const std::string& command, const std::string& arguments) const;
    // A host file of `bytes` copied to `dos_name` ("::/TMP/A.TXT") with mcopy.
    void put(const std::string& dos_name, const std::string& bytes) const;
    std::string contents(const std::string& dos_name) const;
    // mattrib's letters for the file: "A  SHR" and the like, trimmed.
    std::string attributes(const std::string& dos_name) const;
    // mshowfat's clusters: "<3-5>"
    std::string clusters(const std::string& dos_name) const;
    // fsck.fat -n's verdict: empty when clean, else what it found.
    std::string fsck_report() const;
    // As fsck.fat counts them.
    uint32_t free_clusters() const;

    // The volume's numbers and bytes, from its boot sector.
    uint64_t volume_offset() const { return uint64_t{kind_.partition_start} * 512; }
    uint32_t sector_size() const;
    uint32_t cluster_size() const; // bytes
    uint32_t reserved_sectors() const;
    uint32_t fat_count() const;
    uint32_t fat_sectors() const;
    bool is_fat32() const; // by the block's form
    // The FSInfo sector (0 for none) and the two numbers it keeps.
    uint32_t fsinfo_sector() const;
    uint32_t fsinfo_free_count() const;
    uint32_t fsinfo_next_free() const;
    std::string fat_copy(uint32_t copy) const;
    // Everything before the first FAT: the MBR and the gap before the partition, the boot
    // sector and the reserved sectors; FSInfo's free count and next free cluster as zeros.
    std::string reserved_bytes() const;
    // Sets FAT entry `cluster` in every copy.
    void set_fat_entry(uint32_t cluster, uint32_t value, unsigned bits) const;
    // Overwrites bytes of the image at `offset` from the volume's start.
    void patch(uint64_t offset, const std::string& bytes) const;

  private:
    uint32_t boot_word(size_t at) const;
    uint32_t fsinfo_long(uint32_t at) const;
    tool_result fsck(const std::string& options) const;
    image_kind kind_;
    std::string folder_;
    std::string path_;
};
