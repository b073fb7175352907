#include "fat/volume.h"

#include <algorithm>
#include <cstring>

#include "fat/path_lookup.h"
#include "fat/volume_state.h"

namespace fat {

namespace {

// The chain of a file's entry, which must hold its size: an entry that points outside the
// volume, or a chain too short for the size, is damage.
dos_error chain_of_file(volume_state& v, const dir_entry& entry, std::vector<uint32_t>& clusters) {
    clusters.clear();
    // Cluster 0 means that the file has no chain, which fits a size of 0 and no other.
    if (entry.first_cluster == 0)
        return entry.size == 0 ? dos_ok : dos_general_failure;
    if (dos_error e = v.table->chain(entry.first_cluster, clusters); e != dos_ok)
        return e;
    // With clusters of 1024 bytes, a chain of 3 holds 3072 bytes, so a size of 3073 is refused. A
    // chain longer than the size needs is accepted. The product is taken in 64 bits so that it
    // cannot wrap.
    if (uint64_t{clusters.size()} * v.parameters.cluster_size < entry.size)
        return dos_general_failure;
    return dos_ok;
}

// The open file at `place`, shared with every other handle on it.
dos_error node_for(volume_state& v, const dir_entry& entry, const entry_place& place,
                   std::shared_ptr<file_node>& node) {
    node = v.open_node(place);
    if (node != nullptr)
        return dos_ok;
    auto made = std::make_shared<file_node>();
    made->place = place;
    made->entry = entry;
    if (dos_error e = chain_of_file(v, entry, made->clusters); e != dos_ok)
        return e;
    v.open_nodes[place.key()] = made;
    node = made;
    return dos_ok;
}

// The clusters from `first` to the end of its chain; none for 0, an empty file.
dos_error chain_from(volume_state& v, uint32_t first, std::vector<uint32_t>& clusters) {
    clusters.clear();
    return first == 0 ? dos_ok : v.table->chain(first, clusters);
}

// Whether `clusters`, which an entry is about to stop naming, may be freed once it has: held by
// no open file but `except`, and their FAT entries on the disk as last read here.
dos_error ready_to_free(volume_state& v, const std::vector<uint32_t>& clusters,
                        const file_node* except) {
    if (v.held_open_elsewhere(clusters.data(), clusters.size(), except))
        return dos_general_failure;
    return v.table->still_on_disk(clusters);
}

// Frees `clusters`, which no entry names any longer, and stores the FAT.
dos_error free_chain(volume_state& v, const std::vector<uint32_t>& clusters) {
    for (uint32_t cluster : clusters)
        v.table->release(cluster);
    // An empty list still comes here, so the caller gets the result of the flush even when there
    // was nothing to free.
    return v.table->flush();
}

void forget_closed_files(volume_state& v) {
    for (auto i = v.open_nodes.begin(); i != v.open_nodes.end();)
        i = i->second.expired() ? v.open_nodes.erase(i) : std::next(i);
}

// The entry that `create` gives `path`: the one there (dos_ok), or a new one holding only
// the name (file not found), its place still to be chosen. `.` and `..` name no file to make.
dos_error find_or_name_entry(volume_state& v, const dos_path& path, directory& parent,
                             dir_entry& entry, entry_place& place) {
    uint8_t name[11];
    dos_error named = parent_and_name(v, path, parent, name);
    if (named == dos_file_not_found || (named == dos_ok && name[0] == '.'))
        return dos_path_not_found;
    if (named != dos_ok)
        return named;
    dos_error found = parent.lookup(name, entry, place);
    if (found == dos_file_not_found) {
        entry = dir_entry{};
        std::memcpy(entry.name, name, sizeof name);
    }
    return found;
}

// The chain of an existing file that `create` empties, to be freed once the entry no longer
// names it. An open file keeps its node, which holds no cluster once the entry is written, so
// that its handles see the file emptied.
dos_error take_over_chain(volume_state& v, const dir_entry& entry, const entry_place& place,
                          std::shared_ptr<file_node>& node, std::vector<uint32_t>& old_chain) {
    if ((entry.attributes & (attribute::directory | attribute::volume | attribute::read_only)) != 0)
        return dos_access_denied;
    node = v.open_node(place);
    if (node == nullptr)
        return chain_from(v, entry.first_cluster, old_chain);
    old_chain = node->clusters;
    return dos_ok;
}

// `entry` as an empty file just made: archive bit set, stamped `now`.
void make_empty(dir_entry& entry, uint8_t attributes, dos_file_time now) {
    // The name is not touched, so this serves an existing entry as well as one just named. An
    // existing file's old attributes are not kept.
    entry.attributes =
        static_cast<uint8_t>((attributes & attribute::settable) | attribute::archive);
    entry.time = now.time;
    entry.date = now.date;
    entry.first_cluster = 0;
    entry.size = 0;
}

// The open file for the entry `create` wrote: the node it took over, or a new one.
std::shared_ptr<file_node> created_node(volume_state& v, const dir_entry& entry,
                                        const entry_place& place, std::shared_ptr<file_node> node) {
    if (node == nullptr) {
        node = std::make_shared<file_node>();
        node->place = place;
        v.open_nodes[place.key()] = node;
    }
    node->entry = entry;
    node->clusters.clear();
    return node;
}

dos_error create_file(const std::shared_ptr<volume_state>& state, const dos_path& path,
                      uint8_t attributes, volume::creation how, std::unique_ptr<file>& opened) {
    volume_state& v = *state;
    directory parent(*v.sectors, *v.table, v.parameters);
    dir_entry entry;
    entry_place place;
    dos_error found = find_or_name_entry(v, path, parent, entry, place);
    if (found != dos_ok && found != dos_file_not_found)
        return found;
    bool exists = found == dos_ok;
    if (exists && how == volume::creation::new_only)
        return dos_file_exists;
    forget_closed_files(v);
    std::shared_ptr<file_node> node;
    std::vector<uint32_t> old_chain;
    if (exists) {
        if (dos_error e = take_over_chain(v, entry, place, node, old_chain); e != dos_ok)
            return e;
    }
    make_empty(entry, attributes, v.clock());
    if (dos_error e = ready_to_free(v, old_chain, node.get()); e != dos_ok)
        return e;
    // The entry first, then the FAT: an interruption leaves lost clusters, never an entry
    // that names free ones.
    dos_error e =
        exists ? write_entry(*v.sectors, v.parameters, place, entry) : parent.add(entry, place);
    if (e != dos_ok)
        return e;
    if (dos_error f = free_chain(v, old_chain); f != dos_ok)
        return f;
    opened = std::make_unique<file>(state, created_node(v, entry, place, node), true, true);
    return dos_ok;
}

dos_error remove_file(volume_state& v, const dos_path& path) {
    directory parent(*v.sectors, *v.table, v.parameters);
    dir_entry entry;
    entry_place place;
    if (dos_error e = find_entry(v, path, parent, entry, place); e != dos_ok)
        return e;
    if ((entry.attributes & (attribute::directory | attribute::volume | attribute::read_only)) != 0)
        return dos_access_denied;
    // Removing an open file would leave its handles writing clusters that are free.
    forget_closed_files(v);
    if (v.open_node(place) != nullptr)
        return dos_access_denied;
    std::vector<uint32_t> chain;
    if (dos_error e = chain_from(v, entry.first_cluster, chain); e != dos_ok)
        return e;
    if (dos_error e = ready_to_free(v, chain, nullptr); e != dos_ok)
        return e;
    if (dos_error e = parent.remove(place); e != dos_ok)
        return e;
    return free_chain(v, chain);
}

// The directory and volume bits are the entry's kind, not attributes: asking to change them
// is refused.
dos_error set_attributes_of(volume_state& v, const dos_path& path, uint8_t attributes) {
    dir_entry entry;
    entry_place place;
    if (dos_error e = find_entry(v, path, entry, place); e != dos_ok)
        return e;
    constexpr uint8_t kind = attribute::directory | attribute::volume;
    if ((attributes & kind) != 0 && (attributes & kind) != (entry.attributes & kind))
        return dos_access_denied;
    entry.attributes =
        static_cast<uint8_t>((attributes & attribute::settable) | (entry.attributes & kind));
    if (dos_error e = write_entry(*v.sectors, v.parameters, place, entry); e != dos_ok)
        return e;
    if (auto node = v.open_node(place); node != nullptr)
        node->entry.attributes = entry.attributes;
    return dos_ok;
}

// Before a call that changes the disk: what another program wrote is read, and a
// write-protected disk refuses the change.
dos_error ready_to_change(volume_state& v) {
    if (dos_error e = v.notice_another_writer(); e != dos_ok)
        return e;
    return v.sectors->read_only() ? dos_access_denied : dos_ok;
}

// The entry that `path` names as the disk holds it now, after another program's change.
dos_error entry_now(volume_state& v, const dos_path& path, dir_entry& entry, entry_place& place) {
    if (dos_error e = v.notice_another_writer(); e != dos_ok)
        return e;
    return find_entry(v, path, entry, place);
}

// A backup boot sector that differs from the boot sector is left as it is: the boot sector
// is the one that mounts the volume, as other systems take it.
std::string backup_boot_sector_note(volume_state& v, const disks::stated_parameters& stated) {
    uint32_t backup = v.parameters.backup_boot_sector;
    if (backup == 0)
        return {};
    std::vector<uint8_t> copy(v.parameters.sector_size);
    size_t compared = std::min(copy.size(), sizeof stated.boot_sector);
    if (v.sectors->read(backup, 1, copy.data()) != dos_ok ||
        std::memcmp(copy.data(), stated.boot_sector, compared) == 0)
        return {};
    return "the backup boot sector (sector " + std::to_string(backup) +
           ") differs from the boot sector; the volume is mounted by the boot sector";
}

} // namespace

std::unique_ptr<volume> volume::mount(std::unique_ptr<disks::sector_device> disk,
                                      disks::volume_location location,
                                      std::function<dos_file_time()> clock, std::string& reason) {
    auto v = std::make_shared<volume_state>();
    v->disk = std::move(disk);
    v->geometry = std::move(location.geometry);
    if (!check_parameters(location.parameters, v->geometry->sector_count(), v->parameters, reason))
        return nullptr;
    const volume_parameters& p = v->parameters;
    v->sectors = std::make_unique<sector_io>(*v->geometry, p.fat_start, p.total_sectors);
    v->table = std::make_unique<fat_table>(*v->sectors, p);
    if (v->table->load() != dos_ok) {
        reason = "cannot read the FAT";
        return nullptr;
    }
    if (v->table->media() < 0xF0) {
        reason = "no FAT volume: the FAT does not begin with a media byte";
        return nullptr;
    }
    if (p.fsinfo_sector != 0) {
        v->info = std::make_unique<fsinfo>(*v->sectors, p, *v->table);
        v->info->load();
        v->sectors->watch_fat(p.fat_start + p.fat_count * p.fat_sectors, p.fsinfo_sector,
                              v->info.get());
    }
    v->note = backup_boot_sector_note(*v, location.parameters);
    v->clock = std::move(clock);
    if (!v->clock)
        v->clock = [] { return dos_file_time{0, 1 << 5 | 1}; }; // 1 January 1980
    return std::unique_ptr<volume>(new volume(std::move(v)));
}

volume::~volume() {
    state_->put_out_fsinfo();
}

bool volume::read_only() const {
    return state_->sectors->read_only();
}

const volume_parameters& volume::parameters() const {
    return state_->parameters;
}

dos_error volume::read_sectors(uint32_t first, uint32_t count, uint8_t* bytes) {
    if (dos_error e = state_->notice_another_writer(); e != dos_ok)
        return e;
    return state_->sectors->read(first, count, bytes);
}

std::string volume::why_write_protected() const {
    return state_->disk->why_write_protected();
}

bool volume::host_file(uint64_t& device, uint64_t& inode) const {
    return state_->disk->host_file(device, inode);
}

bool volume::write_back(std::string& reason) {
    // The FSInfo sector's count, where a FAT write since the last close left it unknown, goes
    // out behind every FAT write. Where that fails the sector states no count, which is right.
    state_->put_out_fsinfo();
    return state_->disk->write_back(reason);
}

const std::string& volume::note() const {
    return state_->note;
}

bool volume::put_out_failed(std::string& reason) const {
    return state_->disk->put_out_failed(reason);
}

dos_error volume::check_directory(const dos_path& path) {
    if (dos_error e = state_->notice_another_writer(); e != dos_ok)
        return e;
    dos_path with_last = path;
    // With "." added, the whole of `path` becomes the parent that `parent_of` must open, so its
    // last component has to be a directory too. An empty path becomes "." alone, whose parent is
    // the root.
    with_last.push_back(".");
    directory d(*state_->sectors, *state_->table, state_->parameters);
    return parent_of(*state_, with_last, d);
}

dos_error volume::open(const dos_path& path, uint8_t mode, std::unique_ptr<file>& opened) {
    if (dos_error e = state_->notice_another_writer(); e != dos_ok)
        return e;
    if (mode > 2)
        return dos_invalid_access;
    bool writable = mode != 0;
    dir_entry entry;
    entry_place place;
    if (dos_error e = find_entry(*state_, path, entry, place); e != dos_ok)
        return e;
    if ((entry.attributes & (attribute::directory | attribute::volume)) != 0)
        return dos_access_denied;
    if (writable && (read_only() || (entry.attributes & attribute::read_only) != 0))
        return dos_access_denied;
    forget_closed_files(*state_);
    std::shared_ptr<file_node> node;
    if (dos_error e = node_for(*state_, entry, place, node); e != dos_ok)
        return e;
    // The two flags are reading and writing: mode 0 gives true and false, mode 1 false and true,
    // mode 2 true for both.
    opened = std::make_unique<file>(state_, node, mode != 1, writable);
    return dos_ok;
}

dos_error volume::create(const dos_path& path, uint8_t attributes, std::unique_ptr<file>& opened,
                         creation how) {
    if (dos_error e = state_->notice_another_writer(); e != dos_ok)
        return e;
    if (read_only() || (attributes & (attribute::directory | attribute::volume)) != 0)
        return dos_access_denied;
    return state_->on_fresh_state(
        [&] { return create_file(state_, path, attributes, how, opened); });
}

dos_error volume::remove(const dos_path& path) {
    if (dos_error e = ready_to_change(*state_); e != dos_ok)
        return e;
    return state_->on_fresh_state([&] { return remove_file(*state_, path); });
}

dos_error volume::file_place(const dos_path& path, uint64_t& place) {
    dir_entry entry;
    entry_place at;
    if (dos_error e = entry_now(*state_, path, entry, at); e != dos_ok)
        return e;
    if ((entry.attributes & (attribute::directory | attribute::volume)) != 0)
        return dos_file_not_found;
    place = at.key();
    return dos_ok;
}

dos_error volume::get_attributes(const dos_path& path, uint8_t& attributes) {
    dir_entry entry;
    entry_place place;
    if (dos_error e = entry_now(*state_, path, entry, place); e != dos_ok)
        return e;
    attributes = entry.attributes;
    return dos_ok;
}

dos_error volume::set_attributes(const dos_path& path, uint8_t attributes) {
    if (dos_error e = ready_to_change(*state_); e != dos_ok)
        return e;
    return state_->on_fresh_state([&] { return set_attributes_of(*state_, path, attributes); });
}

} // namespace fat
