// FAT32 volumes as mkfs.fat -F 32 makes them: the root a chain from the root cluster, entries
// that name clusters above 65535, the FSInfo sector's free count kept right or unknown, and a
// backup boot sector that differs said at mount. fsck.fat -n also checks the FSInfo count.
#include "fat_fixture.h"
#include "same_bytes.h"

namespace {

const image_kind& volume_64M_FAT32 = image_kinds[7];
constexpr uint32_t unknown = 0xFFFFFFFF;

std::string long_word(uint32_t value) {
    std::string bytes;
    for (int i = 0; i < 4; ++i)
        bytes += static_cast<char>(value >> (8 * i));
    return bytes;
}

void create_with(fat::volume& volume, const std::string& path, const std::string& bytes) {
    std::unique_ptr<fat::file> file;
    ASSERT_EQ(volume.create(dos_path_of(path), 0, file), dos_ok) << path;
    write_all(*file, bytes);
    ASSERT_EQ(file->close(), dos_ok) << path;
}

class fat32_test : public testing::Test {
  protected:
    void SetUp() override { image = std::make_unique<scratch_image>(volume_64M_FAT32); }
    void mount() {
        std::string reason;
        volume = mount_image(image->path(), reason);
        ASSERT_NE(volume, nullptr) << reason;
    }
    uint64_t fsinfo_at(uint32_t offset) const {
        return uint64_t{image->fsinfo_sector()} * image->sector_size() + offset;
    }
    std::unique_ptr<scratch_image> image;
    std::unique_ptr<fat::volume> volume;
};

// The root chain grows by a cluster when its entries are taken, as a subdirectory does.
TEST_F(fat32_test, the_root_is_a_chain_that_grows) {
    mount();
    uint32_t per_cluster = image->cluster_size() / 32;
    for (uint32_t i = 0; i < per_cluster * 2 + 3; ++i)
        create_with(*volume, "F" + std::to_string(i) + ".TXT", std::to_string(i));
    volume.reset();
    EXPECT_EQ(image->fsck_report(), "");
    EXPECT_EQ(image->contents("::/F0.TXT"), "0");
    std::string last = std::to_string(per_cluster * 2 + 2);
    EXPECT_EQ(image->contents("::/F" + last + ".TXT"), last);
}

// mtools writes long names into the root chain too; they go with their entry, across the
// edge of a root cluster.
TEST_F(fat32_test, a_long_name_in_the_root_goes_with_its_entry) {
    for (char n = '1'; n <= '9'; ++n)
        image->put(std::string("::/Long file name ") + n + ".txt", std::string(1, n));
    mount();
    for (const char* name : {"LONGFI~1.TXT", "LONGFI~5.TXT", "LONGFI~6.TXT"})
        ASSERT_EQ(volume->remove(dos_path_of(name)), dos_ok) << name;
    create_with(*volume, "NEW.TXT", "new");
    volume.reset();
    EXPECT_EQ(image->fsck_report(), "");
    EXPECT_EQ(image->mtools("mdir", "-b ::/").output,
              "::/NEW.TXT\n::/Long file name 2.txt\n::/Long file name 3.txt\n"
              "::/Long file name 4.txt\n::/Long file name 7.txt\n::/Long file name 8.txt\n"
              "::/Long file name 9.txt\n");
}

// The count follows every cluster taken and freed, and the hint names the last one taken.
TEST_F(fat32_test, the_fsinfo_count_follows_the_fat) {
    image->put("::/OLD.TXT", random_bytes(5000, 1));
    mount();
    create_with(*volume, "NEW.TXT", random_bytes(20000, 2));
    ASSERT_EQ(volume->remove(dos_path_of("OLD.TXT")), dos_ok);
    create_with(*volume, "TWO.TXT", random_bytes(3000, 3));
    volume.reset();
    EXPECT_EQ(image->fsck_report(), "");
    EXPECT_EQ(image->fsinfo_free_count(), image->free_clusters());
    std::string chain = image->clusters("::/TWO.TXT");
    EXPECT_NE(chain.find(std::to_string(image->fsinfo_next_free())), std::string::npos) << chain;
}

// After a close the sector states the count; a FAT change after it (a remove, which syncs
// nothing) leaves it unknown until the next close, never wrong.
TEST_F(fat32_test, the_fsinfo_count_is_unknown_between_a_change_and_the_next_sync) {
    image->put("::/OLD.TXT", random_bytes(5000, 1));
    uint32_t at_start = image->fsinfo_free_count();
    mount();
    EXPECT_EQ(image->fsinfo_free_count(), at_start);
    ASSERT_EQ(volume->remove(dos_path_of("OLD.TXT")), dos_ok);
    EXPECT_EQ(image->fsinfo_free_count(), unknown);
    EXPECT_EQ(image->fsinfo_next_free(), unknown);
    create_with(*volume, "NEW.TXT", "new");
    uint32_t freed = (5000 + image->cluster_size() - 1) / image->cluster_size();
    EXPECT_EQ(image->fsinfo_free_count(), at_start + freed - 1);
    volume.reset();
    EXPECT_EQ(image->fsck_report(), "");
}

struct untouched_case {
    const char* name;
    uint32_t offset; // in the FSInfo sector
    uint32_t value;
};

// A sector whose count is out of range, or that lacks a signature, is never written.
TEST_F(fat32_test, a_wrong_fsinfo_sector_is_never_written) {
    const untouched_case cases[] = {
        {"count_past_the_clusters", 0x1E8, 200000}, {"count_unknown", 0x1E8, unknown},
        {"lead_signature", 0x000, 0x41615253},      {"struct_signature", 0x1E4, 0x61417273},
        {"trail_signature", 0x1FC, 0xAA550001},
    };
    for (const untouched_case& c : cases) {
        SetUp();
        image->patch(fsinfo_at(c.offset), long_word(c.value));
        std::string before = read_bytes(image->path(), fsinfo_at(0), image->sector_size());
        mount();
        create_with(*volume, "NEW.TXT", random_bytes(9000, 4));
        ASSERT_EQ(volume->remove(dos_path_of("NEW.TXT")), dos_ok);
        create_with(*volume, "TWO.TXT", "two");
        volume.reset();
        EXPECT_SAME_BYTES(read_bytes(image->path(), fsinfo_at(0), image->sector_size()), before)
            << c.name;
        EXPECT_EQ(image->contents("::/TWO.TXT"), "two") << c.name;
    }
}

// The boot sector mounts the volume; the backup is left as it is, and the mount says so.
TEST_F(fat32_test, a_backup_boot_sector_that_differs_is_said_at_mount) {
    mount();
    EXPECT_EQ(volume->note(), "");
    volume.reset();
    uint64_t backup = 6 * image->sector_size();
    image->patch(backup + 3, "OTHERSYS");
    std::string before = read_bytes(image->path(), backup, image->sector_size());
    mount();
    EXPECT_EQ(volume->note(), "the backup boot sector (sector 6) differs from the boot sector; "
                              "the volume is mounted by the boot sector");
    create_with(*volume, "NEW.TXT", "new");
    volume.reset();
    EXPECT_SAME_BYTES(read_bytes(image->path(), backup, image->sector_size()), before);
    EXPECT_EQ(image->contents("::/NEW.TXT"), "new");
}

// A sparse volume of 2 GiB, where mtools puts a file and a folder above cluster 65535 (by
// the FSInfo hint it follows): entries keep the high word of their first cluster.
TEST(fat32_large, clusters_above_65535_are_named_by_both_words) {
    scratch_image image(volume_2G_FAT32);
    uint64_t hint_at = uint64_t{image.fsinfo_sector()} * image.sector_size() + 0x1EC;
    image.patch(hint_at, long_word(100000));
    std::string big = random_bytes(30000, 5);
    image.put("::/BIG.DAT", big);
    ASSERT_EQ(image.mtools("mmd", "::/HIGH").status, 0);
    ASSERT_NE(image.clusters("::/BIG.DAT").find("1000"), std::string::npos)
        << image.clusters("::/BIG.DAT");
    std::string reason;
    auto volume = mount_image(image.path(), reason);
    ASSERT_NE(volume, nullptr) << reason;
    std::unique_ptr<fat::file> file;
    ASSERT_EQ(volume->open(dos_path_of("BIG.DAT"), 2, file), dos_ok);
    EXPECT_EQ(read_all(*file), big);
    std::string more = random_bytes(10000, 6);
    write_all(*file, more);
    ASSERT_EQ(file->close(), dos_ok);
    create_with(*volume, "HIGH/LOW.TXT", "low");
    create_with(*volume, "HIGH/EMPTY.TXT", "");
    volume.reset();
    EXPECT_EQ(image.fsck_report(), "");
    EXPECT_EQ(image.fsinfo_free_count(), image.free_clusters());
    EXPECT_EQ(image.contents("::/BIG.DAT"), big + more);
    EXPECT_EQ(image.contents("::/HIGH/LOW.TXT"), "low");
    EXPECT_EQ(image.contents("::/HIGH/EMPTY.TXT"), "");
}

} // namespace
