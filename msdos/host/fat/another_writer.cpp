#include <cstring>

#include "fat/volume_state.h"

namespace fat {

namespace {

// Whether the disk still holds the open file as the file holds it: its name at its place, the
// entry's first cluster (once the entry names one) its own, and the FAT's chain from there.
bool still_as_held(volume_state& v, const file_node& node) {
    std::vector<uint8_t> sector(v.parameters.sector_size);
    if (node.place.offset + entry_size > sector.size() ||
        v.sectors->read(node.place.sector, 1, sector.data()) != dos_ok)
        return false;
    dir_entry on_disk = decode_entry(sector.data() + node.place.offset, v.parameters);
    if (std::memcmp(on_disk.name, node.entry.name, sizeof on_disk.name) != 0)
        return false;
    uint32_t first = node.clusters.empty() ? 0 : node.clusters.front();
    if (on_disk.first_cluster != 0 && on_disk.first_cluster != first)
        return false;
    std::vector<uint32_t> chain;
    return first == 0 || (v.table->chain(first, chain) == dos_ok && chain == node.clusters);
}

} // namespace

dos_error volume_state::notice_another_writer() {
    bool by_the_clock = disk->changed_by_another();
    if (!by_the_clock && !sectors->met_another_writer() && !fat_unread)
        return dos_ok;
    return read_again();
}

dos_error volume_state::read_again() {
    sectors->forget_cached();
    fat_unread = table->load() != dos_ok;
    if (info != nullptr)
        info->load();
    for (const auto& [key, weak] : open_nodes)
        if (std::shared_ptr<file_node> node = weak.lock(); node != nullptr)
            node->stale = node->stale || fat_unread || !still_as_held(*this, *node);
    return fat_unread ? dos_general_failure : dos_ok;
}

} // namespace fat
