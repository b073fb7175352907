// A FAT12, FAT16 or FAT32 volume on a disk, mounted: the services of a drive on the file
// system itself. Paths are the components of a DOS path, already cut at the backslashes and
// upper-cased ("TMP", "..", "FILE.TXT"), from the root. Every call gives an MS-DOS error code;
// damage met in the image (a cluster out of range, a chain that loops, an entry that points
// outside the volume) gives general failure (1Fh) for that call alone. On a read-only image
// every change is refused with access denied (5).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "disks/layout.h"
#include "dos_calls.h"
#include "dos_error.h"
#include "fat/directory_id.h"
#include "fat/fat_file.h"
#include "fat/volume_parameters.h"
#include "host/found_file.h"

namespace fat {

struct volume_state;

using dos_path = std::vector<std::string>;

// Where a search goes on, kept by the caller between find first and find next. (The host keeps
// it with its search: the reserved part of a disk transfer area names that search, not this.)
struct search {
    directory_id directory;
    uint8_t attributes;
    uint8_t pattern[11];
    uint32_t next_index;
};

class volume {
  public:
    // The volume that lies at `location` on `disk`, an open disk, once its parameters check.
    // On failure gives nullptr and a one-line `reason`, the disk untouched. `clock` gives the
    // local date and time that written files are stamped with.
    static std::unique_ptr<volume> mount(std::unique_ptr<disks::sector_device> disk,
                                         disks::volume_location location,
                                         std::function<dos_file_time()> clock, std::string& reason);
    ~volume();

    bool read_only() const;
    // The numbers it was mounted with, checked.
    const volume_parameters& parameters() const;
    // `count` of the volume's own sectors from `first` (0 its boot sector), as the disk holds
    // them now: another program's write is noticed first, as before any call. General failure
    // for a sector past the volume, or where the host fails.
    dos_error read_sectors(uint32_t first, uint32_t count, uint8_t* bytes);
    // Why a disk that the host would let be written is write-protected all the same; empty for
    // any other.
    std::string why_write_protected() const;
    // The host file that holds the disk (sector_device::host_file).
    bool host_file(uint64_t& device, uint64_t& inode) const;
    // What the disk keeps for the end of the run goes out (a container is rewritten); false
    // with a one-line `reason` when that fails, now or at a close. The volume takes no writes
    // after it.
    bool write_back(std::string& reason);
    // What the host says of the volume once it is mounted (one line), or empty.
    const std::string& note() const;
    // Whether the disk failed to take what a close put out, and why.
    bool put_out_failed(std::string& reason) const;

    // Whether `path` names a directory (the root when empty): path not found when not.
    dos_error check_directory(const dos_path& path);
    // `mode` is MS-DOS's access mode: 0 read, 1 write, 2 both.
    dos_error open(const dos_path& path, uint8_t mode, std::unique_ptr<file>& opened);
    // A new empty file, or an existing one emptied (its clusters freed), opened for both; or a
    // new one only, file exists (80) where the entry the same look-up found is there.
    enum class creation : uint8_t { new_or_emptied, new_only };
    dos_error create(const dos_path& path, uint8_t attributes, std::unique_ptr<file>& opened,
                     creation how = creation::new_or_emptied);
    dos_error remove(const dos_path& path);
    // Where the directory entry of the file `path` names lies, as file::entry_key gives it for
    // the file opened by that name; file not found for a directory or the volume label.
    dos_error file_place(const dos_path& path, uint64_t& place);
    dos_error get_attributes(const dos_path& path, uint8_t& attributes);
    dos_error set_attributes(const dos_path& path, uint8_t attributes);
    // The last component is a pattern with `?` and `*`. Normal files are always found; hidden,
    // system and directory entries only when `attributes` holds their bit; the volume label
    // only when `attributes` is 08h alone, and then nothing else.
    dos_error find_first(const dos_path& pattern, uint8_t attributes, search& state,
                         found_file& found);
    dos_error find_next(search& state, found_file& found);

  private:
    explicit volume(std::shared_ptr<volume_state> state) : state_(std::move(state)) {}
    std::shared_ptr<volume_state> state_;
};

} // namespace fat
