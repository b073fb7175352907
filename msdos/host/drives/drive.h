// The drives of the host's MS-DOS: one interface for the services, with a kind of drive behind
// each letter: a host folder or a disk image. The services take names apart by the rules of
// names.h and hand the drive the components; how they are looked up, and what a file on the
// drive is, is the drive's own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dos_calls.h"
#include "dos_error.h"
#include "host/found_file.h"
#include "host/names.h"
#include "host/open_files/open_file.h"

// Where find next goes on after a find first by wildcard: each call gives the next match, and
// 18 once there is none. The first call gives what find first gives: the first match, 18 where
// nothing matches, or 3 where the directory the name lies in is missing.
class file_search {
  public:
    virtual ~file_search() = default;
    virtual dos_error next(found_file& found) = 0;
};

// What a disk tool reads of a drive's disk: the numbers of its volume, checked when it was
// mounted, as the drive parameter block gives them.
struct disk_parameters {
    uint32_t sector_size;
    uint32_t sectors_per_cluster;
    uint32_t fat_start; // the reserved sectors
    uint32_t fat_count;
    uint32_t fat_sectors;
    uint32_t root_entries;
    uint32_t root_start;
    uint32_t data_start;
    uint32_t cluster_count;
    uint32_t total_sectors;
    uint8_t media;
    // FAT32 alone: the root's first cluster (0 on FAT12 and FAT16, whose root is an area), the
    // FSInfo and backup boot sectors (0 for none), and the FAT copy kept where only one is.
    uint32_t root_cluster;
    uint32_t fsinfo_sector;
    uint32_t backup_boot_sector;
    bool mirrored;
    uint32_t active_fat;

    bool is_fat32() const { return root_cluster != 0; }
    // The power of two that sectors_per_cluster is, as a parameter block holds it.
    uint8_t cluster_shift() const {
        uint8_t shift = 0;
        while ((1u << shift) < sectors_per_cluster)
            ++shift;
        return shift;
    }
};

// Every name a drive is given is no device, and only check_parent and search are given one with
// a wildcard;
// an empty list of components is the root. The look-up of the components before the last
// fails in the same way everywhere: 3 where one is missing or no directory.
class drive {
  public:
    virtual ~drive() = default;

    // Whether the components before the last lead to a directory.
    virtual dos_error check_parent(const parsed_name& name) = 0;

    // `access` is MS-DOS's access code: 0 read, 1 write, 2 both. Gives `opened` a file for
    // the handle table.
    virtual dos_error open(const parsed_name& name, uint8_t access,
                           std::unique_ptr<open_file>& opened) = 0;
    // A new empty file, or an existing one emptied, opened for reading and writing, with the
    // attributes given (read-only, hidden, system, archive).
    virtual dos_error create(const parsed_name& name, uint8_t attributes,
                             std::unique_ptr<open_file>& opened) = 0;
    // The same for a new file only: 80 where the name is taken, decided in the same step that
    // makes the entry, so that no file made meanwhile by another program is written over.
    virtual dos_error create_new(const parsed_name& name, uint8_t attributes,
                                 std::unique_ptr<open_file>& opened) = 0;
    virtual dos_error remove(const parsed_name& name) = 0;
    virtual dos_error get_attributes(const parsed_name& name, uint8_t& attributes) = 0;
    virtual dos_error set_attributes(const parsed_name& name, uint8_t attributes) = 0;
    // Which file the name reaches now, as a handle opened by it would hold it
    // (open_file::identity), learnt without opening it to read or write; a name that reaches
    // no file (a FIFO, a socket, a device node) gives dos_ok and none.
    virtual dos_error identity(const parsed_name& name, file_identity& file) = 0;
    // The file or directory the name gives, if its hidden, system and directory bits are all
    // in `attributes`; file not found otherwise.
    virtual dos_error find_one(const parsed_name& name, uint8_t attributes, found_file& found) = 0;
    // The files and directories that `name`, whose last component holds * or ?, matches as MS-DOS
    // matches 8.3 names, selected by `attributes` as find_one selects them, one per call of
    // next(). The search stays valid while the drive lives.
    virtual std::unique_ptr<file_search> search(const parsed_name& name, uint8_t attributes) = 0;
    // The volume's numbers, for a drive that is a disk; false for one that is not (a folder),
    // as MS-DOS has no block device behind a network or redirected drive.
    virtual bool disk(disk_parameters& parameters) {
        (void)parameters;
        return false;
    }
    // `count` logical sectors of the volume from `first`, numbered as MS-DOS numbers them on
    // the drive (0 the volume's boot sector), into `count` * sector_size bytes, as the disk
    // holds them now (what the program wrote, or another program meanwhile). General failure
    // where the host cannot read them, where they do not all lie in the volume, or where the
    // drive is no disk.
    virtual dos_error read_sectors(uint32_t first, uint32_t count, uint8_t* bytes) {
        (void)first;
        (void)count;
        (void)bytes;
        return dos_general_failure;
    }
    // The host file that the drive is kept in (an image's), which no other drive may open,
    // create, delete or change the attributes of while this one lives; none for a folder.
    virtual file_identity kept_in() const { return {}; }
    // Which partition of that file's disk the drive is, as Linux numbers them; 0 for a volume
    // that lies in no partition, and for a folder.
    virtual uint32_t partition() const { return 0; }
    // Once the program has ended: what the drive keeps for the end of the run goes out (a
    // container image is rewritten). False with a one-line `reason` when that fails, now or
    // at a close before.
    virtual bool write_back(std::string& reason) {
        (void)reason;
        return true;
    }
    // Whether the close of a file failed to put the drive's disk out (a container image that
    // could not be rewritten), and why.
    virtual bool put_out_failed(std::string& reason) const {
        (void)reason;
        return false;
    }
    // Why a drive that the host would let be written is write-protected all the same (a
    // container that a write-back could not replace whole); empty for any other.
    virtual std::string why_write_protected() const { return {}; }
    // What the host says of the drive's disk once it is mounted (one line), or empty.
    virtual std::string note_at_mount() const { return {}; }
};

// The drive behind a letter (0 for A), or nullptr when none is mapped.
drive* drive_of(uint8_t letter);

// Whether `file` is the host file that a drive is kept in (drive::kept_in).
bool keeps_a_drive(const file_identity& file);

// Every drive written back (drive::write_back), in the order of their letters; a drive that
// fails is named on a line of standard error, unless report_drives_not_put_out named it
// before. False when one failed.
bool write_back_drives();
// Each drive whose disk a close failed to put out named on a line of standard error, once a
// run, so that the program's own report of the failed close follows the reason.
void report_drives_not_put_out();

// The name taken apart by the rules of names.h, and the drive it lies on.
dos_error resolve_name(const char* dos_name, parsed_name& name, drive*& on);
// The same for the functions that work on files only (delete, attributes, find): a device is
// no file, and gives 5.
dos_error resolve_file_name(const char* dos_name, parsed_name& name, drive*& on);

// A name with a wildcard names no file. Gives `nothing`, the function's own answer for a name
// that names nothing, where the directory the name would lie in exists; 3 where it does not.
dos_error name_with_wildcard(drive& on, const parsed_name& name, dos_error nothing);

// The host folder at `root`, a real path, as a drive. On failure gives nullptr and a one-line
// `reason`.
std::shared_ptr<drive> mount_folder_drive(const std::string& root, std::string& reason);

// The disk image at `path` as a drive: its volume (the partition `partition`, or for 0 the
// first FAT partition of a partitioned disk) mounted, checked and locked for as long as the
// drive lives; write-protected when asked, or when the host does not let it be written.
// `beside_another`: another drive of this run is kept in the same file, another partition of
// its disk, and this one shares its open file and locks. On failure gives nullptr and a
// one-line `reason`, the file untouched.
std::shared_ptr<drive> mount_image_drive(const std::string& path, bool write_protected,
                                         uint32_t partition, bool beside_another,
                                         std::string& reason);

// `inner` write-protected: every call that would change the drive (opening a file for
// writing, creating, deleting, setting attributes) fails with 5, as on an image the host may
// not write.
std::shared_ptr<drive> write_protected_drive(std::shared_ptr<drive> inner);
