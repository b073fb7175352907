/*
 * Walks a DOS path from the root down to the directory entry it names. Each function builds on the
 * one before: parent_of opens the containing directory, parent_and_name adds the last component in
 * entry form, and find_entry looks that name up there. The first error ends the walk and is handed
 * back.
 */
#include "fat/path_lookup.h"

#include <vector>

namespace fat {

dos_error parent_of(volume_state& v, const dos_path& path, directory& parent) {
    // Holds the directories from the root to the current one, so `..` is a pop and needs no read
    // of the disk. For A\..\B\F it goes root; root, A; root; root, B.
    std::vector<directory_id> trail{directory_id::root()};
    // Written as `i + 1` because size() - 1 would wrap for an empty path, which here simply opens
    // the root.
    for (size_t i = 0; i + 1 < path.size(); ++i) {
        const std::string& part = path[i];
        if (part == ".")
            continue;
        if (part == "..") {
            if (trail.size() == 1)
                return dos_path_not_found;
            trail.pop_back();
            continue;
        }
        uint8_t name[11];
        if (!entry_name_of(part, false, name))
            return dos_path_not_found;
        if (dos_error e = parent.open(trail.back()); e != dos_ok)
            return e;
        dir_entry entry;
        entry_place place;
        dos_error e = parent.lookup(name, entry, place);
        if (e == dos_file_not_found)
            return dos_path_not_found;
        if (e != dos_ok)
            return e;
        if ((entry.attributes & attribute::directory) == 0)
            return dos_path_not_found;
        // The number comes from the disk, so it is checked before it is followed.
        if (!v.table->is_data_cluster(entry.first_cluster))
            return dos_general_failure;
        trail.push_back(entry.first_cluster == v.parameters.root_cluster
                            ? directory_id::root()
                            : directory_id::subdirectory(entry.first_cluster));
    }
    return parent.open(trail.back());
}

dos_error parent_and_name(volume_state& v, const dos_path& path, directory& parent,
                          uint8_t (&name)[11]) {
    if (path.empty())
        return dos_path_not_found;
    if (dos_error e = parent_of(v, path, parent); e != dos_ok)
        return e;
    return entry_name_of(path.back(), false, name) ? dos_ok : dos_file_not_found;
}

dos_error find_entry(volume_state& v, const dos_path& path, directory& parent, dir_entry& entry,
                     entry_place& place) {
    uint8_t name[11];
    if (dos_error e = parent_and_name(v, path, parent, name); e != dos_ok)
        return e;
    return parent.lookup(name, entry, place);
}

dos_error find_entry(volume_state& v, const dos_path& path, dir_entry& entry, entry_place& place) {
    directory parent(*v.sectors, *v.table, v.parameters);
    return find_entry(v, path, parent, entry, place);
}

} // namespace fat
