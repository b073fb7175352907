/*
 * Makes a scratch image, mounts it through the FAT code under test and holds the image file
 * against what it was at mount. SetUp creates the image but does not mount it; mount records the
 * reserved bytes and the file size before it opens the volume, and expect_image_sound reads the
 * file again and compares it with those records. That check therefore has a meaning only after
 * mount.
 */
#include "fat_fixture.h"
#include "same_bytes.h"

#include <random>

fat::dos_path dos_path_of(const std::string& slashed) {
    fat::dos_path path;
    size_t from = 0;
    for (;;) {
        size_t slash = slashed.find('/', from);
        // With no slash left, npos - from is a huge count that substr cuts to the end of the
        // string, so "A.TXT" gives one component and "TMP/" gives TMP and an empty one.
        path.push_back(slashed.substr(from, slash - from));
        if (slash == std::string::npos)
            return path;
        from = slash + 1;
    }
}

std::string random_bytes(size_t count, unsigned seed) {
    std::mt19937 generator(seed);
    std::string bytes(count, '\0');
    for (char& c : bytes)
        c = static_cast<char>(generator());
    return bytes;
}

std::unique_ptr<fat::volume> mount_image(const std::string& path, std::string& reason,
                                         disks::disk_access access, uint32_t partition) {
    disks::disk_match opened = disks::open_disk(path, access, partition);
    if (opened.outcome != disks::layout_outcome::found) {
        reason = opened.reason;
        return nullptr;
    }
    return fat::volume::mount(
        std::move(opened.disk), std::move(opened.volume), [] { return test_stamp; }, reason);
}

void write_all(fat::file& file, const std::string& bytes) {
    size_t done = 0;
    ASSERT_EQ(file.write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), done),
              dos_ok);
    ASSERT_EQ(done, bytes.size());
}

std::string read_all(fat::file& file) {
    // The 100 spare bytes let a read that runs past the file's size show up as a string longer
    // than expected.
    std::string bytes(file.size() + 100, '\0');
    size_t done = 0;
    dos_error e = file.read(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size(), done);
    EXPECT_EQ(e, dos_ok);
    bytes.resize(done);
    return bytes;
}

void fat_volume_test::SetUp() {
    image = std::make_unique<scratch_image>(GetParam());
}

void fat_volume_test::mount() {
    reserved_at_mount = image->reserved_bytes();
    size_at_mount = size_of_file(image->path());
    std::string reason;
    volume = mount_image(image->path(), reason);
    ASSERT_NE(volume, nullptr) << reason;
}

void fat_volume_test::expect_image_sound() {
    EXPECT_EQ(image->fsck_report(), "");
    for (uint32_t copy = 1; copy < image->fat_count(); ++copy)
        EXPECT_SAME_BYTES(image->fat_copy(copy), image->fat_copy(0)) << "FAT copy " << copy;
    EXPECT_SAME_BYTES(image->reserved_bytes(), reserved_at_mount) << "reserved sectors changed";
    EXPECT_EQ(size_of_file(image->path()), size_at_mount);
}
