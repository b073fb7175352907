#include "rainbow_drives.h"

#include "drives.h"

const image_kind rainbow_readable_kind{"rainbow", 400, "-S 512 -s 1 -R 20 -f 2 -r 96 -F 12 -M 0xFA",
                                       0};

std::vector<rainbow_file> rainbow_files_of(const std::vector<drive_file>& files) {
    std::vector<rainbow_file> on_disk;
    for (const drive_file& f : files) {
        rainbow_file r;
        for (char c : f.path)
            r.dos_name += c == '/' ? '\\' : c;
        if (f.folder)
            r.dos_name += '\\';
        r.bytes = f.bytes;
        // The folder bit is the folder's own; the others are mattrib's to set.
        r.attributes = static_cast<uint8_t>(f.attributes & 0x27);
        r.modified = static_cast<std::time_t>(base_time() + f.modified);
        on_disk.push_back(std::move(r));
    }
    return on_disk;
}

void copy_for_reading(const std::string& path, rx50_order order, const scratch_image& readable) {
    std::string image = read_bytes(path);
    // The media byte as the disk has it, read from the first FAT sector, which lies at the same
    // place in both orders.
    uint8_t media =
        static_cast<uint8_t>(image.at(uint64_t{rx50_loader_sectors} * rx50_sector_size));
    write_bytes(readable.path(), readable_copy(image, order, media));
}
