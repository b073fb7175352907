// What a mounted volume holds, shared by the volume and its open files (an open file keeps
// the volume alive).
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "disks/sector_device.h"
#include "dos_calls.h"
#include "fat/directory.h"
#include "fat/fat_table.h"
#include "fat/fsinfo.h"
#include "fat/sectors.h"
#include "fat/volume_parameters.h"

namespace fat {

using clock_function = std::function<dos_file_time()>;

// One open file, however many handles name it: its entry as it will be written at close, and
// its chain.
struct file_node {
    entry_place place;
    dir_entry entry;
    std::vector<uint32_t> clusters;
    bool written = false;   // the archive bit, size, date and time are stored at close
    bool stamp_set = false; // a date and time were given: close keeps them
    // Another program changed its entry or chain meanwhile: every call on it fails, rather than
    // write through a chain that is no longer the file's.
    bool stale = false;
};

struct volume_state {
    std::unique_ptr<disks::sector_device> disk;
    std::unique_ptr<disks::sector_device> geometry; // the volume's sectors on the disk
    volume_parameters parameters{};
    std::unique_ptr<sector_io> sectors;
    std::unique_ptr<fat_table> table;
    std::unique_ptr<fsinfo> info; // FAT32's, when the volume states one
    std::string note;             // what the host says of the volume at mount
    clock_function clock;
    std::map<uint64_t, std::weak_ptr<file_node>> open_nodes; // by their entry's place
    bool fat_unread = false; // the FAT could not be read again after another program wrote

    // Before every call that reaches the disk: when another program wrote it, as after a
    // media change, everything read from it before is given up and read again (the FAT, the
    // window of sectors read ahead), and each open file whose entry or chain is no longer what
    // it holds is stale. General failure when the FAT cannot be read again.
    dos_error notice_another_writer();
    // Runs `change`, a call that writes the disk. Where a FAT or directory sector about to be
    // written is no longer on the disk as last read or written here, another program wrote it
    // (whatever its clock showed) and nothing of it is written over: everything read is given
    // up as above, and `change` runs once more on what the disk holds now, where an open file
    // whose entry or chain changed fails as stale.
    template <typename Change> dos_error on_fresh_state(Change change) {
        dos_error e = change();
        if (e == dos_ok || !sectors->met_another_writer())
            return e;
        if (dos_error again = read_again(); again != dos_ok)
            return again;
        return change();
    }

    // At the end of the run: the FSInfo sector's count, where a FAT write since the last close
    // left it unknown, goes out behind every FAT write. Where that fails the sector states no
    // count, which is right.
    void put_out_fsinfo() {
        if (info != nullptr && info->pending() && sectors->keep_order() == dos_ok)
            (void)sectors->sync();
    }

    std::shared_ptr<file_node> open_node(const entry_place& place) {
        auto found = open_nodes.find(place.key());
        return found == open_nodes.end() ? nullptr : found->second.lock();
    }

    // Whether an open file other than `except` holds one of `clusters`. Only a damaged volume
    // has two files share a cluster; freeing it would let the next file to grow take it too,
    // and write over the open file's bytes.
    bool held_open_elsewhere(const uint32_t* clusters, size_t count, const file_node* except) {
        for (const auto& [key, weak] : open_nodes) {
            std::shared_ptr<file_node> node = weak.lock();
            if (node == nullptr || node.get() == except)
                continue;
            for (size_t i = 0; i < count; ++i)
                if (std::find(node->clusters.begin(), node->clusters.end(), clusters[i]) !=
                    node->clusters.end())
                    return true;
        }
        return false;
    }

  private:
    dos_error read_again();
};

} // namespace fat
