#include "disks/disk.h"

#include "disks/container_disk.h"
#include "disks/raw_image_disk.h"
#include "disks/layout.h"

namespace disks {

// A raw image keeps its own path, read and written in place; a file in which no layout finds a
// volume is asked whether it is a container that LibDsk recognises by its content.
std::unique_ptr<sector_device> open_disk(const std::string& path, disk_access access,
                                         std::string& reason) {
    std::unique_ptr<raw_image_disk> file =
        raw_image_disk::open(path, access == disk_access::write_protected, reason);
    if (file == nullptr || find_volume(*file).outcome == layout_outcome::found)
        return file;
    std::unique_ptr<container_disk> container;
    switch (container_disk::open(file, container, reason)) {
    case container_disk::outcome::opened:
        if (find_volume(*container).outcome != layout_outcome::found &&
            container->holds_cpm_directory()) {
            reason = "the container holds a CP/M disk, not an MS-DOS one";
            return nullptr;
        }
        return container;
    case container_disk::outcome::refused:
        return nullptr;
    case container_disk::outcome::not_a_container:
        break;
    }
    return file;
}

} // namespace disks
