// Disks as MS-DOS leaves them after a crash with the editor's temp file open: made by
// mkfs.fat and filled by mtools, then the temp file's directory entry and FAT entries edited as
// the close that never came left them. Each crash gives what a scan of the disk must find.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fat_image.h"

// A temp file planted on a disk, as a scan must list it.
struct planted_text {
    uint32_t first_cluster = 0;
    // "past the size of ZOR70000.002", "deleted ?OR70000.002", "lost chain", "free clusters"
    std::string where;
    std::string stamp;      // the entry's "YYYY-MM-DD HH:MM:SS"; "" where no entry gives one
    unsigned found = 0;     // listed blocks the disk still holds where the scan looks
    unsigned listed = 0;    // blocks in the header's table
    std::string first_line; // as a listing shows it
    std::string temp_file;  // the temp file's bytes, as put on the disk
};

// The text of a temp file: each listed block up to its first NUL, line feeds as they stand.
std::string text_of_temp_file(const std::string& temp_file);
// The first line of `text` that holds more than blanks, tabs and carriage returns, its line
// end dropped, at most 40 bytes, control bytes and bytes from 7Fh up shown as '.'.
std::string shown_first_line(const std::string& text);

// One line of a scan's listing, CR LF at its end; with `found_file`, the name of the file
// the text was written to stands after its state.
std::string scan_line(const planted_text& t, const std::string& found_file = "");
// The order of a listing: those with a stamp newest first, then the others by cluster.
std::vector<planted_text> in_listing_order(std::vector<planted_text> texts);
// The whole listing of a scan of `drive` ('A') that finds `texts`.
std::string scan_listing(const std::vector<planted_text>& texts, char drive);

// The numbers of a FAT volume, read from its boot sector.
struct volume_layout {
    uint32_t sector_size;
    uint32_t cluster_size; // bytes
    uint32_t reserved_sectors;
    uint32_t fat_count;
    uint32_t fat_sectors;
    uint32_t root_entries;
    uint32_t total_sectors;
    uint32_t clusters;     // data clusters; the highest is clusters + 1
    unsigned fat_bits;     // 12, 16 or 32, as MS-DOS decides by the count of clusters
    uint32_t root_cluster; // FAT32's; 0 on FAT12 and FAT16, whose root is a region
    uint64_t root_offset() const;
    uint64_t data_offset() const;
    uint64_t cluster_offset(uint32_t cluster) const;
};
volume_layout layout_of(const std::string& boot_sector);
// Entry `cluster` of a FAT copy of that width.
uint32_t entry_in(const std::string& fat, uint32_t cluster, unsigned bits);

// Where a disk image goes when the drive mounts it.
enum class disk_form {
    raw,     // the image file as mkfs.fat made it
    rainbow, // a DEC Rainbow diskette in physical sector order, loader tracks in front
    imd,     // the PC diskette in an ImageDisk container
};

class crash_disk {
  public:
    // A fresh volume of that kind; rainbow_readable_kind for a Rainbow diskette.
    explicit crash_disk(const image_kind& kind);

    const scratch_image& image() const { return image_; }
    const volume_layout& layout() const { return layout_; }

    // Paths from the root, '/' between names ("TMP/ZOR70000.002").
    void make_folder(const std::string& path);
    // Put on with mcopy, stamped with `modified` seconds after the tests' base time.
    void put(const std::string& path, const std::string& bytes, int64_t modified = 0);
    // Many files into one folder with a single mcopy, in the order given.
    void put_all(const std::string& folder,
                 const std::vector<std::pair<std::string, std::string>>& files);
    // mdel: the entry's first byte E5h, its chain freed, first cluster and size left.
    void remove(const std::vector<std::string>& paths);
    // The file's clusters in chain order, as mshowfat gives them.
    std::vector<uint32_t> clusters(const std::string& path) const;

    // Offset in the image of the file's 32-byte directory entry, found by reading the
    // directories from the root; the entry of a deleted file answers to its name too.
    uint64_t entry_offset(const std::string& path) const;
    void set_size(const std::string& path, uint32_t size);
    void set_first_cluster(const std::string& path, uint32_t cluster);
    uint32_t fat_entry(uint32_t cluster) const;
    // The first cluster an entry names, with FAT32's high word.
    uint32_t first_cluster_of(const std::string& entry) const;
    // Sets the entries of every FAT copy.
    void set_fat_entries(const std::vector<uint32_t>& clusters, uint32_t value);

    // The crashes of a temp file already put at `path`, each as MS-DOS leaves it.
    // The entry says `size` bytes; its chain is left whole.
    planted_text past_the_size(const std::string& path, uint32_t size);
    // The entry's first cluster and size 0; the chain left in the FAT.
    planted_text lost_chain(const std::string& path);
    // Like lost_chain, with only the first `kept` clusters of the chain left in the FAT (the
    // FAT went out before the rest of the data did).
    planted_text cut_chain(const std::string& path, uint32_t kept);
    // The entry's first cluster and size 0, the chain zeroed in every FAT copy: the clusters
    // the file had must be the free clusters that follow its first, as MS-DOS allocates them.
    planted_text in_free_clusters(const std::string& path);
    // Deleted with mdel.
    planted_text deleted(const std::string& path);
    // A file that is no temp file left in a lost chain: its entry says nothing of it.
    void lose(const std::string& path);

    // Writes the file a drive mounts and gives its path: the image itself, or a Rainbow
    // diskette or an ImageDisk container made from it.
    std::string drive_file(disk_form form) const;

  private:
    planted_text described(const std::string& path, uint32_t first_cluster, std::string where,
                           bool dated, uint32_t clusters_kept) const;
    std::string entry(const std::string& path) const;

    scratch_image image_;
    volume_layout layout_;
    image_kind kind_;
    std::map<std::string, std::string> files_; // the bytes put, by path
};

// The decoys that every disk carries: texts and programs in use and deleted, a file of zeros,
// one of random bytes, and some of them left in lost chains. Put in the root and in DECOYS.
void put_decoys(crash_disk& disk);

// Fills most of the disk with text and program files from the machine, deletes every other
// one and leaves a few in lost chains, so that a scan meets every kind of data.
void fill_with_decoys(crash_disk& disk, double share);

// Files of one cluster each in FRAG, every other one deleted, so that the next file put on the
// disk fills the holes between the ones left.
void fragment(crash_disk& disk, unsigned files);

// Temp files of several shapes, each made by temp_file_builder: `text` in `count` blocks
// listed in order, in reverse, with holes between them, with stray words behind the table.
enum class table_shape { in_order, reversed, with_holes, stray_words };
std::string temp_file_of(const std::string& text, unsigned count, table_shape shape);
// A text of about `bytes` bytes of words and lines, different for each `seed`.
std::string letter_text(size_t bytes, unsigned seed);

// The crashes a disk can be left in, each with a temp file of its own shape in TMP.
enum class crash_kind {
    stale_size,    // the entry says 1024 bytes of a 12-block file
    zero_size,     // the entry says 0 bytes, its first cluster kept
    lost_chain,    // a file of 70 blocks, over 64
    cut_chain,     // a lost chain that the FAT holds only the first clusters of
    free_clusters, // blocks listed with holes between them
    around_files,  // allocated in the holes between files in use, stray words behind its table
    deleted,       // one block, deleted with mdel
};
const char* name_of(crash_kind kind);

// A disk of `kind` with the decoys, a folder TMP holding an intact temp file ZOR10000.002, and
// a temp file ZOR70000.002 put there and left by `crash`.
struct crashed_disk {
    std::unique_ptr<crash_disk> disk;
    std::vector<planted_text> texts;
};
crashed_disk crashed(const image_kind& kind, crash_kind crash);
// The same disk without a crash: decoys and the intact temp file only.
crashed_disk decoys_only(const image_kind& kind);
