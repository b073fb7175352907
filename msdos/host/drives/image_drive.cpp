// A disk image as a drive: the FAT volume in it serves every name, and its files are the
// handles' image files. Names reach the volume upper-cased, as its entries spell them.
#include <ctime>

#include "disks/disk.h"
#include "fat/volume.h"
#include "host/drives/drive.h"
#include "host/open_files/image_drive_file.h"
#include "host/times.h"

namespace {

// Keeps the components in order and drops the drive, so callers that need it take `name.drive`
// themselves. "docs", "a.txt" becomes "DOCS", "A.TXT"; a name without components gives an empty
// path, which stands for the root.
fat::dos_path path_of(const parsed_name& name) {
    fat::dos_path path;
    for (const std::string& component : name.components)
        path.push_back(upper_case(component));
    return path;
}

// Turns the access mode into the handle's two flags by exclusion: read gives true and false, write
// gives false and true, read_write gives true for both. The whole value is compared, so `access`
// must be the bare mode with no other bits set.
std::unique_ptr<open_file> handle_file_of(std::unique_ptr<fat::file> file, uint8_t access,
                                          uint8_t drive) {
    return std::make_unique<image_drive_file>(std::move(file), access != open_mode::write,
                                              access != open_mode::read, drive);
}

// The volume's own search: its state is where the directory scan stands.
class image_search final : public file_search {
  public:
    // Holds the volume by reference, so the search must not outlive the drive that made it.
    image_search(fat::volume& volume, fat::dos_path pattern, uint8_t attributes)
        : volume_(volume), pattern_(std::move(pattern)), attributes_(attributes) {}

    dos_error next(found_file& found) override {
        if (started_)
            return volume_.find_next(state_, found);
        // Set before the scan begins, so a first call that fails is not repeated: later calls go
        // on from whatever `find_first` left in `state_`.
        started_ = true;
        return volume_.find_first(pattern_, attributes_, state_, found);
    }

  private:
    fat::volume& volume_;
    fat::dos_path pattern_;
    uint8_t attributes_;
    fat::search state_{};
    bool started_ = false;
};

class image_drive final : public drive {
  public:
    image_drive(std::unique_ptr<fat::volume> volume, uint32_t partition)
        : volume_(std::move(volume)), partition_(partition) {}

    dos_error check_parent(const parsed_name& name) override {
        // For DIR\FILE.TXT this checks DIR, and for FILE.TXT the root. The last component itself
        // is not looked up, so it need not exist.
        fat::dos_path path = path_of(name);
        // A name for the root has nothing to drop, and `pop_back` on an empty vector is undefined.
        if (!path.empty())
            path.pop_back();
        return volume_->check_directory(path);
    }

    dos_error open(const parsed_name& name, uint8_t access,
                   std::unique_ptr<open_file>& opened) override {
        // `opened` is assigned only once the volume has opened the file, so on an error the
        // caller's pointer stays as it was.
        std::unique_ptr<fat::file> file;
        if (dos_error e = volume_->open(path_of(name), access, file); e != dos_ok)
            return e;
        opened = handle_file_of(std::move(file), access, name.drive);
        return dos_ok;
    }

    dos_error create(const parsed_name& name, uint8_t attributes,
                     std::unique_ptr<open_file>& opened) override {
        return create_file(name, attributes, fat::volume::creation::new_or_emptied, opened);
    }

    dos_error create_new(const parsed_name& name, uint8_t attributes,
                         std::unique_ptr<open_file>& opened) override {
        return create_file(name, attributes, fat::volume::creation::new_only, opened);
    }

    dos_error remove(const parsed_name& name) override { return volume_->remove(path_of(name)); }

    dos_error get_attributes(const parsed_name& name, uint8_t& attributes) override {
        return volume_->get_attributes(path_of(name), attributes);
    }

    dos_error set_attributes(const parsed_name& name, uint8_t attributes) override {
        return volume_->set_attributes(path_of(name), attributes);
    }

    // The place of the file's directory entry, as image_drive_file::identity gives it.
    dos_error identity(const parsed_name& name, file_identity& file) override {
        // Cleared first, so a failed look-up leaves no identity from an earlier call behind.
        file = {};
        uint64_t place = 0;
        if (dos_error e = volume_->file_place(path_of(name), place); e != dos_ok)
            return e;
        file.of = file_identity::kind::image;
        // A place is only unique within one volume; the drive keeps equal places on two images
        // apart.
        file.where = name.drive;
        file.which = place;
        return dos_ok;
    }

    dos_error find_one(const parsed_name& name, uint8_t attributes, found_file& found) override {
        // The scan's state is dropped on return, so this gives the first match only and cannot be
        // continued; `search` is for that.
        fat::search state;
        return volume_->find_first(path_of(name), attributes, state, found);
    }

    // Nothing is looked up yet: an error in the path shows at the first `next`, not here.
    std::unique_ptr<file_search> search(const parsed_name& name, uint8_t attributes) override {
        return std::make_unique<image_search>(*volume_, path_of(name), attributes);
    }

    bool disk(disk_parameters& out) override {
        const fat::volume_parameters& p = volume_->parameters();
        // Filled by position, so the order here must follow the order of the fields of
        // `disk_parameters`; adding or moving a field there means changing this list too.
        out = {p.sector_size,   p.sectors_per_cluster, p.fat_start,  p.fat_count,
               p.fat_sectors,   p.root_entries,        p.root_start, p.data_start,
               p.cluster_count, p.total_sectors,       p.media,      p.root_cluster,
               p.fsinfo_sector, p.backup_boot_sector,  p.mirrored,   p.active_fat};
        return true;
    }

    dos_error read_sectors(uint32_t first, uint32_t count, uint8_t* bytes) override {
        return volume_->read_sectors(first, count, bytes);
    }

    file_identity kept_in() const override {
        file_identity image;
        // `host_file` writes straight into `where` and `which`; the kind is set only when it
        // succeeds, so otherwise `of` keeps its default.
        if (volume_->host_file(image.where, image.which))
            image.of = file_identity::kind::host;
        return image;
    }

    uint32_t partition() const override { return partition_; }

    bool write_back(std::string& reason) override { return volume_->write_back(reason); }
    bool put_out_failed(std::string& reason) const override {
        return volume_->put_out_failed(reason);
    }

    std::string why_write_protected() const override { return volume_->why_write_protected(); }
    std::string note_at_mount() const override { return volume_->note(); }

  private:
    dos_error create_file(const parsed_name& name, uint8_t attributes, fat::volume::creation how,
                          std::unique_ptr<open_file>& opened) {
        std::unique_ptr<fat::file> file;
        if (dos_error e = volume_->create(path_of(name), attributes, file, how); e != dos_ok)
            return e;
        // The handle of a new file is open for both reading and writing, whatever `attributes` the
        // file was given.
        opened = handle_file_of(std::move(file), open_mode::read_write, name.drive);
        return dos_ok;
    }

    std::unique_ptr<fat::volume> volume_;
    uint32_t partition_;
};

// Files written on an image are stamped with the host's local time, as a folder's are.
dos_file_time now() {
    // The volume is handed this function rather than a time, so each stamp has the time of the
    // call and not of the mount.
    return stamp_from_host_time(std::time(nullptr));
}

} // namespace

// Works in two stages, the disk first and then the volume in it; either one failing gives nullptr,
// with `reason` taken from the stage that failed.
std::shared_ptr<drive> mount_image_drive(const std::string& path, bool write_protected,
                                         uint32_t partition, bool beside_another,
                                         std::string& reason) {
    disks::disk_access access =
        write_protected ? disks::disk_access::write_protected : disks::disk_access::as_allowed;
    disks::disk_match opened = disks::open_disk(path, access, partition, beside_another);
    if (opened.outcome != disks::layout_outcome::found) {
        reason = opened.reason;
        return nullptr;
    }
    // Read before `opened.volume` is moved into the mount below. The drive reports this partition,
    // the one found, rather than the one asked for.
    uint32_t found = opened.volume.partition;
    std::unique_ptr<fat::volume> volume =
        fat::volume::mount(std::move(opened.disk), std::move(opened.volume), now, reason);
    if (volume == nullptr)
        return nullptr;
    return std::make_shared<image_drive>(std::move(volume), found);
}
