// The 12-bit entry of cluster 341 takes the last half byte of the FAT's first sector and the
// first byte of its second. A filler file takes the clusters from 2 on (mcopy fills them in
// order), the temp file those up to 341, so that its delete frees the end of its chain in both
// sectors at once: on a 360 KB diskette (clusters of 1 KB), and on a Rainbow diskette (clusters
// of one sector), whose interleave puts the two sectors apart on the disk.
#include "fat_sector_rows.h"

#include "temp_file_builder.h"

namespace {

drive_file file(const std::string& path, const std::string& bytes) {
    drive_file f;
    f.path = path;
    f.bytes = bytes;
    return f;
}

scenario temp_file_ending_at_341(drive_kind kind, unsigned cluster_size) {
    // Its header block and one data block.
    std::string temp = temp_file_builder().table({1}).block(1, "text\n").bytes();
    unsigned filler_clusters = 340 - temp.size() / cluster_size;
    scenario s;
    s.name = std::string("temp_file_ends_in_an_entry_across_two_fat_sectors") +
             (kind == drive_kind::rainbow ? "_on_a_rainbow_diskette" : "");
    s.program = "salvage";
    s.arguments = {"NOTES.TXT"};
    s.before = {file("FILLER.BIN", std::string(filler_clusters * cluster_size, 'f')),
                file("zor70000.002", temp)};
    s.drives_as = kind;
    s.image_kilobytes = 360;
    return s;
}

} // namespace

std::vector<scenario> fat_sector_rows() {
    return {temp_file_ending_at_341(drive_kind::image, 1024),
            temp_file_ending_at_341(drive_kind::rainbow, 512)};
}
