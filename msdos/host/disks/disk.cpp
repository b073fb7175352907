#include "disks/disk.h"

#include "disks/libdsk_container.h"

namespace disks {

namespace {

// A raw image keeps its own path, read and written in place, where a layout finds a volume in
// it as it is.
disk_match raw_image_with_a_volume(opened_file& opened) {
    if (opened.as_raw_image.outcome != layout_outcome::found)
        return disk_match{};
    return disk_match::of(std::move(opened.file), std::move(opened.as_raw_image));
}

// A file that no kind of disk takes is a raw image all the same, and its layout says why it
// holds no volume.
disk_match raw_image_as_it_is(opened_file& opened) {
    return disk_match::of(std::move(opened.file), std::move(opened.as_raw_image));
}

} // namespace

disk_match disk_match::of(std::unique_ptr<sector_device> disk, layout_match layout) {
    if (layout.outcome != layout_outcome::found)
        return refused(std::move(layout.reason));
    disk_match match;
    match.outcome = layout_outcome::found;
    match.disk = std::move(disk);
    match.volume = std::move(layout.volume);
    return match;
}

disk_match disk_match::refused(std::string reason) {
    disk_match match;
    match.outcome = layout_outcome::refused;
    match.reason = std::move(reason);
    return match;
}

// A file in which no layout finds a volume is asked whether it is a container that LibDsk
// recognises by its content before it is taken as the raw image it then is.
disk_match open_disk(const std::string& path, disk_access access, uint32_t partition,
                     bool beside_another) {
    opened_file opened;
    std::string reason;
    opened.file =
        raw_image_disk::open(path, access == disk_access::write_protected, reason, beside_another);
    if (opened.file == nullptr)
        return disk_match::refused(reason);
    opened.partition = partition;
    opened.as_raw_image = find_volume(*opened.file, partition);
    using probe = disk_match (*)(opened_file&);
    for (probe kind : {raw_image_with_a_volume, libdsk_container_disk, raw_image_as_it_is}) {
        disk_match match = kind(opened);
        if (match.outcome != layout_outcome::not_this_kind)
            return match;
    }
    return disk_match{}; // the last kind takes any file
}

} // namespace disks
