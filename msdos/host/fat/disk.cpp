/*
 * Opens a path through image_file and passes write protection on as a plain yes or no.
 */
#include "fat/disk.h"

#include "fat/image_file.h"

namespace fat {

std::unique_ptr<sector_device> open_disk(const std::string& path, disk_access access,
                                         std::string& reason) {
    return image_file::open(path, access == disk_access::write_protected, reason);
}

} // namespace fat
