#include "fat/fat_file.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "fat/volume_state.h"

namespace fat {

namespace {

// Reads or writes the bytes [offset, offset + count) of a file through its clusters, a cluster
// at a time. A partial sector is read, changed and written back, except where it lies at or
// past `new_clusters_from`: there the file had no cluster before, and it starts as zeros.
class file_bytes {
  public:
    file_bytes(volume_state& volume, const file_node& node)
        : volume_(volume), p_(volume.parameters), node_(node), sector_(p_.sector_size) {}

    dos_error read(uint64_t offset, uint8_t* out, size_t count) {
        return each_piece(offset, count, SIZE_MAX, [&](uint32_t sector, uint32_t skip, size_t n) {
            uint8_t* to = out;
            out += n;
            if (skip == 0 && n % p_.sector_size == 0)
                return volume_.sectors->read(sector, static_cast<uint32_t>(n / p_.sector_size), to);
            if (dos_error e = volume_.sectors->read(sector, 1, sector_.data()); e != dos_ok)
                return e;
            std::memcpy(to, sector_.data() + skip, n);
            return dos_ok;
        });
    }

    // `in` nullptr writes zeros.
    dos_error write(uint64_t offset, const uint8_t* in, size_t count, uint64_t new_clusters_from) {
        std::vector<uint8_t> zeros;
        if (in == nullptr)
            zeros.assign(p_.cluster_size, 0);
        uint64_t at = offset;
        // Zeros go out a cluster at a time, from one cluster's worth of them.
        size_t longest = in != nullptr ? SIZE_MAX : p_.cluster_size;
        return each_piece(offset, count, longest, [&](uint32_t sector, uint32_t skip, size_t n) {
            const uint8_t* from = in != nullptr ? in + (at - offset) : zeros.data();
            uint64_t sector_start = at - skip;
            at += n;
            if (skip == 0 && n % p_.sector_size == 0)
                return volume_.sectors->write(sector, static_cast<uint32_t>(n / p_.sector_size),
                                              from);
            if (sector_start >= new_clusters_from) {
                std::fill(sector_.begin(), sector_.end(), 0);
            } else if (dos_error e = volume_.sectors->read(sector, 1, sector_.data());
                       e != dos_ok) {
                return e;
            }
            std::memcpy(sector_.data() + skip, from, n);
            return volume_.sectors->write(sector, 1, sector_.data());
        });
    }

  private:
    // Calls `piece(first_sector, skip, length)` for each run of sectors that follow one another
    // on the volume: either whole sectors, through as many clusters as lie in a row, or a part
    // of one sector that begins `skip` bytes into it; a run of whole sectors at most `longest`
    // bytes, a multiple of the cluster size.
    template <typename Piece>
    dos_error each_piece(uint64_t offset, size_t count, size_t longest, Piece piece) {
        while (count > 0) {
            uint64_t index = offset / p_.cluster_size;
            if (index >= node_.clusters.size())
                return dos_general_failure;
            uint32_t in_cluster = static_cast<uint32_t>(offset % p_.cluster_size);
            uint32_t sector =
                p_.first_sector_of(node_.clusters[index]) + in_cluster / p_.sector_size;
            uint32_t skip = in_cluster % p_.sector_size;
            size_t n;
            if (skip == 0 && count >= p_.sector_size) {
                uint64_t reach = p_.cluster_size - in_cluster;
                for (uint64_t next = index + 1;
                     reach < count && next < node_.clusters.size() &&
                     node_.clusters[next] == node_.clusters[next - 1] + 1;
                     ++next)
                    reach += p_.cluster_size;
                n = static_cast<size_t>(std::min<uint64_t>({count, reach, longest}) /
                                        p_.sector_size * p_.sector_size);
            } else {
                n = std::min<size_t>(count, p_.sector_size - skip);
            }
            if (dos_error e = piece(sector, skip, n); e != dos_ok)
                return e;
            offset += n;
            count -= n;
        }
        return dos_ok;
    }

    volume_state& volume_;
    const volume_parameters& p_;
    const file_node& node_;
    std::vector<uint8_t> sector_;
};

// Gives the file clusters until it has `wanted`, linking each at the end of its chain; stops
// early when the disk is full.
void grow_chain(volume_state& volume, file_node& node, uint64_t wanted) {
    while (node.clusters.size() < wanted) {
        uint32_t cluster = 0;
        if (!volume.table->allocate(cluster))
            return;
        if (node.clusters.empty())
            node.entry.first_cluster = cluster;
        else
            volume.table->set_entry(node.clusters.back(), cluster);
        node.clusters.push_back(cluster);
    }
}

uint64_t clusters_for(uint64_t bytes, uint32_t cluster_size) {
    return (bytes + cluster_size - 1) / cluster_size;
}

// Cuts the file to `length` bytes: the entry first, so that an interruption leaves lost
// clusters rather than an entry that names free ones.
dos_error cut_file(volume_state& volume, file_node& node, uint32_t length) {
    uint64_t keep = clusters_for(length, volume.parameters.cluster_size);
    if (keep < node.clusters.size() &&
        volume.held_open_elsewhere(node.clusters.data() + keep, node.clusters.size() - keep, &node))
        return dos_general_failure;
    node.entry.size = length;
    if (keep >= node.clusters.size())
        return dos_ok;
    std::vector<uint32_t> freed(node.clusters.begin() + static_cast<ptrdiff_t>(keep),
                                node.clusters.end());
    if (dos_error e = volume.table->still_on_disk(freed); e != dos_ok)
        return e;
    if (keep == 0)
        node.entry.first_cluster = 0;
    if (dos_error e = write_entry(*volume.sectors, volume.parameters, node.place, node.entry);
        e != dos_ok)
        return e;
    for (uint32_t cluster : freed)
        volume.table->release(cluster);
    node.clusters.resize(keep);
    if (keep > 0)
        volume.table->set_entry(node.clusters.back(), volume.table->end_of_chain());
    return volume.table->flush();
}

// What a write may change of an open file, kept to be given back when the write meets
// another program's and runs again on what the disk holds then.
struct held_file {
    std::vector<uint32_t> clusters;
    dir_entry entry;
    bool written;
    uint32_t position;
};

} // namespace

file::file(std::shared_ptr<volume_state> volume, std::shared_ptr<file_node> node, bool readable,
           bool writable)
    : volume_(std::move(volume)), node_(std::move(node)), readable_(readable), writable_(writable) {
}

file::~file() {
    if (!closed_)
        close();
}

uint32_t file::size() const {
    return node_->entry.size;
}

dos_file_time file::stamp() const {
    return dos_file_time{node_->entry.time, node_->entry.date};
}

uint64_t file::entry_key() const {
    return node_->place.key();
}

dos_error file::on_disk_as_held() {
    if (dos_error e = volume_->notice_another_writer(); e != dos_ok)
        return e;
    return node_->stale ? dos_general_failure : dos_ok;
}

dos_error file::read(uint8_t* bytes, size_t count, size_t& done) {
    done = 0;
    if (!readable_)
        return dos_access_denied;
    if (dos_error e = on_disk_as_held(); e != dos_ok)
        return e;
    if (position_ >= node_->entry.size)
        return dos_ok;
    size_t n = std::min<uint64_t>(count, node_->entry.size - position_);
    if (dos_error e = file_bytes(*volume_, *node_).read(position_, bytes, n); e != dos_ok)
        return e;
    position_ += static_cast<uint32_t>(n);
    done = n;
    return dos_ok;
}

dos_error file::write(const uint8_t* bytes, size_t count, size_t& done) {
    done = 0;
    if (!writable_ || volume_->sectors->read_only())
        return dos_access_denied;
    if (dos_error e = on_disk_as_held(); e != dos_ok)
        return e;
    return volume_->on_fresh_state([&] {
        if (node_->stale)
            return dos_general_failure;
        held_file before{node_->clusters, node_->entry, node_->written, position_};
        dos_error e = write_here(bytes, count, done);
        if (e != dos_ok && volume_->sectors->met_another_writer()) {
            node_->clusters = std::move(before.clusters);
            node_->entry = before.entry;
            node_->written = before.written;
            position_ = before.position;
            done = 0;
        }
        return e;
    });
}

dos_error file::write_here(const uint8_t* bytes, size_t count, size_t& done) {
    done = 0;
    file_node& node = *node_;
    const volume_parameters& p = volume_->parameters;
    uint64_t old_size = node.entry.size;
    uint64_t end = std::min<uint64_t>(uint64_t{position_} + count, UINT32_MAX);
    if (count == 0 && position_ < old_size) {
        dos_error e = cut_file(*volume_, node, position_);
        node.written = node.written || e == dos_ok;
        return e;
    }
    if (end <= old_size && count == 0)
        return dos_ok;

    uint64_t new_clusters_from = uint64_t{node.clusters.size()} * p.cluster_size;
    size_t held = node.clusters.size();
    grow_chain(*volume_, node, clusters_for(end, p.cluster_size));
    uint64_t room = uint64_t{node.clusters.size()} * p.cluster_size;
    end = std::min(end, room);
    // Clusters just taken must still be free on the disk before their bytes go there.
    dos_error e = node.clusters.size() > held ? volume_->table->still_on_disk() : dos_ok;
    file_bytes data(*volume_, node);
    if (e == dos_ok && position_ > old_size)
        e = data.write(old_size, nullptr, std::min<uint64_t>(position_, end) - old_size,
                       new_clusters_from);
    size_t put = end > position_ ? static_cast<size_t>(end - position_) : 0;
    if (e == dos_ok && put > 0)
        e = data.write(position_, bytes, put, new_clusters_from);
    if (e == dos_ok) {
        node.entry.size = static_cast<uint32_t>(std::max(old_size, end));
        node.written = true;
        position_ += static_cast<uint32_t>(put);
        done = put;
    }
    dos_error flushed = volume_->table->flush();
    return e != dos_ok ? e : flushed;
}

dos_error file::set_stamp(dos_file_time stamp) {
    if (volume_->sectors->read_only())
        return dos_access_denied;
    if (dos_error e = on_disk_as_held(); e != dos_ok)
        return e;
    node_->entry.time = stamp.time;
    node_->entry.date = stamp.date;
    node_->stamp_set = true;
    return dos_ok;
}

dos_error file::close() {
    if (closed_)
        return dos_invalid_handle;
    closed_ = true;
    if (dos_error e = on_disk_as_held(); e != dos_ok)
        return e;
    return volume_->on_fresh_state(
        [&] { return node_->stale ? dos_general_failure : store_entry(); });
}

dos_error file::store_entry() {
    file_node& node = *node_;
    if (!node.written && !node.stamp_set)
        return dos_ok;
    dir_entry entry = node.entry;
    if (node.written) {
        entry.attributes |= attribute::archive;
        if (!node.stamp_set) {
            dos_file_time now = volume_->clock();
            entry.time = now.time;
            entry.date = now.date;
        }
    }
    // As MS-DOS writes a file's buffers out when it is closed, and the host makes them last: the
    // clusters (written as the file was) and the FAT on the disk before the entry that names
    // them, and the entry before the close returns, so that what the program does next (a
    // delete, on this drive or another) cannot reach the disk before them.
    sector_io& sectors = *volume_->sectors;
    if (dos_error e = volume_->table->flush(); e != dos_ok)
        return e;
    if (dos_error e = sectors.keep_order(); e != dos_ok)
        return e;
    if (dos_error e = write_entry(sectors, volume_->parameters, node.place, entry); e != dos_ok)
        return e;
    node.entry = entry;
    node.written = false;
    node.stamp_set = false;
    return sectors.sync();
}

} // namespace fat
