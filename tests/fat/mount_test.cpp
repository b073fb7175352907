// Mounting: images that are no FAT volume or whose numbers do not add up are refused with one
// line and left untouched; a mounted image is locked; an image that may not be written is a
// write-protected disk; the first sector is read once.
#include <fcntl.h>
#include <functional>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

#include "disks/raw_image_disk.h"
#include "fat_fixture.h"
#include "rainbow_image.h"
#include "same_bytes.h"

namespace {

// Both kinds are picked by their position in image_kinds, so an entry inserted ahead of either
// would silently run these tests on another kind of image.
const image_kind& diskette_360K = image_kinds[1];
const image_kind& volume_64M_FAT32 = image_kinds[7];

// One way to spoil a fresh image. The reason is matched as a part of the message, so a case can
// leave out text that depends on the image's exact numbers.
struct bad_image_case {
    const char* name;
    std::function<void(scratch_image&)> damage;
    const char* reason; // a part of the reason given
};

// The length is given explicitly, so a value of 0 still yields a string of one byte; a string made
// from a literal would end at that zero.
std::string boot_byte(uint8_t value) {
    return std::string(1, static_cast<char>(value));
}

// Builds a partition table with a single entry in its first slot; the other three stay zero and so
// count as empty. Start and count are stored with the low byte first: a start of 100000, 0x186A0,
// becomes A0 86 01 00. The result is one sector of 512 bytes, and where it is written as the whole
// image, a start of 1 or more already lies past the end of the file.
std::string partition_table(uint8_t type, uint32_t start, uint32_t count) {
    std::string mbr(512, '\0');
    mbr[0x1BE + 4] = static_cast<char>(type);
    for (int i = 0; i < 4; ++i) {
        mbr[0x1BE + 8 + i] = static_cast<char>(start >> (8 * i));
        mbr[0x1BE + 12 + i] = static_cast<char>(count >> (8 * i));
    }
    mbr[510] = '\x55';
    mbr[511] = '\xAA';
    return mbr;
}

// Each case spoils one thing, so that the expected reason can come from one check only. Offsets
// below 512 are fields of the boot sector, and 512 is where the FAT begins on this diskette,
// behind one reserved sector. cut_short leaves 200 * 1024 / 512 = 400 of the 720 sectors. The
// linux_partition entry would not fit in its file either, so its case also fixes that the type is
// judged before the place.
const bad_image_case bad_images[] = {
    {"empty", [](scratch_image& i) { write_bytes(i.path(), ""); }, "too small to be a disk image"},
    {"text", [](scratch_image& i) { write_bytes(i.path(), std::string(4096, 'x')); },
     "no FAT volume: the file begins with neither a boot sector nor a partition table"},
    {"sector_size_0", [](scratch_image& i) { i.patch(0x0B, std::string(2, '\0')); },
     "the sector size 0 is not a power of two from 128 to 4096"},
    {"cluster_of_3_sectors", [](scratch_image& i) { i.patch(0x0D, boot_byte(3)); },
     "the cluster size of 3 sectors"},
    {"no_reserved_sector", [](scratch_image& i) { i.patch(0x0E, std::string(2, '\0')); },
     "no reserved sector"},
    {"no_fat", [](scratch_image& i) { i.patch(0x10, boot_byte(0)); }, "the number of FATs, 0"},
    {"fat_too_small", [](scratch_image& i) { i.patch(0x16, boot_byte(1)); },
     "the FAT is too small for the volume's"},
    {"bad_media_byte", [](scratch_image& i) { i.patch(0x15, boot_byte(0x12)); },
     "the media byte is not"},
    {"fat_without_media_byte", [](scratch_image& i) { i.patch(512, std::string(3, '\0')); },
     "the FAT does not begin with a media byte"},
    {"cut_short", [](scratch_image& i) { truncate(i.path().c_str(), 200 * 1024); },
     "the volume's 720 sectors do not fit in the image file (400 sectors)"},
    {"linux_partition",
     [](scratch_image& i) { write_bytes(i.path(), partition_table(0x83, 1, 100)); },
     "the partition table holds no FAT12, FAT16 or FAT32 partition"},
    {"partition_at_sector_0",
     [](scratch_image& i) { write_bytes(i.path(), partition_table(0x06, 0, 100)); },
     "the first FAT partition starts at sector 0, where the partition table lies"},
    {"partition_past_the_end",
     [](scratch_image& i) { write_bytes(i.path(), partition_table(0x06, 100000, 100)); },
     "the first FAT partition lies outside the image file"},
    {"fat16_block_of_fat32_size",
     [](scratch_image& i) {
         // The file is removed first because mkfs.fat -C does not write over an existing one. A
         // failed ASSERT_EQ leaves this lambda only, not the test that called it, though it does
         // mark the test as failed.
         ASSERT_EQ(run_tool("rm " + shell_quoted(i.path()) + " && mkfs.fat -C -F 16 -s 2 " +
                            shell_quoted(i.path()) + " 40000")
                       .status,
                   0);
         // The 40000 blocks of 1 KiB are 80000 sectors, which at two sectors a cluster gives just
         // under 40000 clusters, a valid FAT16 volume. One sector a cluster doubles that to nearly
         // 80000, beyond the 65524 that FAT16 can number.
         i.patch(0x0D, boot_byte(1));
     },
     "clusters, too many for a FAT16 parameter block"},
};

// Low byte first, as FAT stores its numbers, and always four bytes: zero bytes are appended like
// others, so long_word(0) really overwrites a field with zeros.
std::string long_word(uint32_t value) {
    std::string bytes;
    for (int i = 0; i < 4; ++i)
        bytes += static_cast<char>(value >> (8 * i));
    return bytes;
}

// The low half comes first in long_word, so its first two bytes are the whole value: 0x0100 gives
// 00 01.
std::string word(uint16_t value) {
    return long_word(value).substr(0, 2);
}

// A FAT32 block's own numbers, each wrong in the way a hostile image would have it.
const bad_image_case bad_fat32_images[] = {
    {"fs_version_1_0", [](scratch_image& i) { i.patch(0x2A, word(0x0100)); },
     "the FAT32 version is 0100h, not 0"},
    {"root_cluster_0", [](scratch_image& i) { i.patch(0x2C, long_word(0)); },
     "the root directory's cluster 0 is not a data cluster"},
    {"root_cluster_past_the_end", [](scratch_image& i) { i.patch(0x2C, long_word(0x0FFFFFF0)); },
     "the root directory's cluster 268435440 is not a data cluster"},
    {"fsinfo_in_the_fat", [](scratch_image& i) { i.patch(0x30, word(32)); },
     "the FSInfo sector 32 lies outside the reserved sectors"},
    {"backup_boot_sector_in_the_fat", [](scratch_image& i) { i.patch(0x32, word(40)); },
     "the backup boot sector 40 lies outside the reserved sectors"},
    {"active_fat_2_of_2", [](scratch_image& i) { i.patch(0x28, word(0x82)); },
     "the active FAT, number 2, is not one of the volume's 2"},
    {"fat_too_small", [](scratch_image& i) { i.patch(0x24, long_word(100)); },
     "the FAT is too small for the volume's"},
    {"fat_of_no_sectors", [](scratch_image& i) { i.patch(0x24, long_word(0)); },
     "the FAT has no sectors"},
    {"root_entries_stated", [](scratch_image& i) { i.patch(0x11, word(512)); },
     "the block of a FAT32 volume states 512 root entries, where its root is a chain"},
};

// Runs one case on an image of its own. The checks are EXPECT ones, so a failing case is reported
// by its name and the cases after it still run.
void expect_refused(const image_kind& kind, const bad_image_case& c) {
    scratch_image image(kind);
    c.damage(image);
    // Read after the damage, so that the comparison at the end shows what the mount alone did to
    // the file.
    std::string before = read_bytes(image.path());
    std::string reason;
    EXPECT_EQ(mount_image(image.path(), reason), nullptr) << c.name;
    EXPECT_NE(reason.find(c.reason), std::string::npos) << c.name << ": " << reason;
    EXPECT_EQ(reason.find('\n'), std::string::npos) << c.name;
    EXPECT_SAME_BYTES(read_bytes(image.path()), before) << c.name;
}

TEST(fat_mount, a_bad_image_is_refused_with_a_reason_and_left_untouched) {
    for (const bad_image_case& c : bad_images)
        expect_refused(diskette_360K, c);
}

// These offsets have their meaning in a FAT32 block only; from 0x24 on, a diskette's boot sector
// holds other fields, so the cases need an image of this kind.
TEST(fat_mount, a_bad_fat32_block_is_refused_with_a_reason_and_left_untouched) {
    for (const bad_image_case& c : bad_fat32_images)
        expect_refused(volume_64M_FAT32, c);
}

// As dosfstools and Linux judge it, the form of the block tells FAT32: one of fewer clusters
// than FAT16 may number is FAT32 all the same. (mtools takes it by its count, and cannot
// read it.)
TEST(fat_mount, a_small_fat32_volume_is_fat32) {
    // Only the path and the clean-up of this image are used, as its file is replaced by a smaller
    // volume. 20000 blocks of 1 KiB are 40000 sectors, and with one sector a cluster that stays
    // well below 65525 clusters.
    scratch_image image(volume_64M_FAT32);
    ASSERT_EQ(run_tool("rm " + shell_quoted(image.path()) + " && mkfs.fat -C -F 32 -s 1 " +
                       shell_quoted(image.path()) + " 20000")
                  .status,
              0);
    std::string reason;
    auto volume = mount_image(image.path(), reason);
    ASSERT_NE(volume, nullptr) << reason;
    EXPECT_TRUE(volume->parameters().is_fat32());
    // Guards the test itself: with 65525 clusters or more, the count alone would also say FAT32
    // and the test would prove nothing.
    EXPECT_LT(volume->parameters().cluster_count, 65525u);
    std::unique_ptr<fat::file> file;
    ASSERT_EQ(volume->create(dos_path_of("SMALL.TXT"), 0, file), dos_ok);
    write_all(*file, "small");
    ASSERT_EQ(file->close(), dos_ok);
    // Both are let go before mounting again. The assignment below runs mount_image before it frees
    // the old volume, so without the reset the second mount would meet the lock of the first and
    // be refused.
    file.reset();
    volume.reset();
    volume = mount_image(image.path(), reason);
    ASSERT_NE(volume, nullptr) << reason;
    ASSERT_EQ(volume->open(dos_path_of("SMALL.TXT"), 0, file), dos_ok);
    EXPECT_EQ(read_all(*file), "small");
    std::string fsck = image.fsck_report();
    // fsck.fat remarks on a FAT32 volume with so few clusters, so its report cannot be expected to
    // be empty. The test looks for its verdict on the type and for the one file counted.
    EXPECT_NE(fsck.find("Filesystem is FAT32 according to fat_length"), std::string::npos) << fsck;
    EXPECT_NE(fsck.find(": 1 files, "), std::string::npos) << fsck;
}

TEST(fat_mount, a_missing_image_is_refused) {
    std::string reason;
    EXPECT_EQ(mount_image("/nonexistent/disk.img", reason), nullptr);
    // The end of the line is the C library's text for ENOENT.
    EXPECT_EQ(reason, "cannot open the image: No such file or directory");
}

TEST(fat_mount, a_mounted_image_is_locked_against_a_second_run) {
    scratch_image image(diskette_360K);
    std::string reason;
    auto first = mount_image(image.path(), reason);
    ASSERT_NE(first, nullptr) << reason;
    // The refused mount must leave the first one's lock in place, which the flock call further
    // down then confirms from another process.
    EXPECT_EQ(mount_image(image.path(), reason), nullptr);
    EXPECT_EQ(reason, "the image is in use by another program");
    // Another program that takes the lock meets it too.
    int fd = open(image.path().c_str(), O_RDONLY);
    // With -n, flock gives up at once with a non-zero status where it would otherwise wait for the
    // lock, and the test would hang.
    EXPECT_NE(run_tool("flock -n " + shell_quoted(image.path()) + " true").status, 0);
    close(fd);
    first.reset();
    // The lock goes with the volume, so the same path can be mounted again in the same process.
    EXPECT_NE(mount_image(image.path(), reason), nullptr) << reason;
}

// One way for an image to be write-protected: through the file itself, with access as_allowed, or
// through the access setting while the file stays writable.
struct protection_case {
    const char* name;
    // Makes the image write-protected; false when this user cannot.
    std::function<bool(const std::string& path)> protect;
    disks::disk_access access;
};

const protection_case protections[] = {
    {"the_host_refuses_writing", forbid_writing, disks::disk_access::as_allowed},
    // Root may open such a file for writing, but a write-protected disk it is for every user.
    {"no_write_permission_bit",
     [](const std::string& path) { return chmod(path.c_str(), 0444) == 0; },
     disks::disk_access::as_allowed},
    {"write_protected_by_the_setting", [](const std::string&) { return true; },
     disks::disk_access::write_protected},
};

// All the ways of protection must look the same from outside: the volume mounts, reading works,
// each attempt to change something gets dos_access_denied, and the file keeps its bytes.
TEST(fat_mount, a_write_protected_image_is_read_and_never_written) {
    for (const protection_case& c : protections) {
        scratch_image image(diskette_360K);
        // The file has to be put in before the protection is applied, since afterwards the image
        // may no longer be writable for the tool either.
        image.put("::/README.TXT", "read me");
        if (!c.protect(image.path())) {
            std::cout << c.name << ": this user cannot make a file it may not write\n";
            continue;
        }
        std::string before = read_bytes(image.path());
        std::string reason;
        auto volume = mount_image(image.path(), reason, c.access);
        ASSERT_NE(volume, nullptr) << c.name << ": " << reason;
        EXPECT_TRUE(volume->read_only()) << c.name;
        // Readers share the image.
        EXPECT_NE(mount_image(image.path(), reason, c.access), nullptr) << c.name << ": " << reason;

        fat::dos_path readme = dos_path_of("README.TXT");
        std::unique_ptr<fat::file> file;
        ASSERT_EQ(volume->open(readme, 0, file), dos_ok) << c.name;
        EXPECT_EQ(read_all(*file), "read me") << c.name;
        // Starts at 1 so that the check for 0 below shows that write set it, and did not merely
        // leave it alone.
        size_t done = 1;
        EXPECT_EQ(file->write(reinterpret_cast<const uint8_t*>("x"), 1, done), dos_access_denied)
            << c.name;
        EXPECT_EQ(done, 0u) << c.name;
        EXPECT_EQ(file->set_stamp(test_stamp), dos_access_denied) << c.name;
        // A refused write must leave nothing behind that would make closing fail.
        EXPECT_EQ(file->close(), dos_ok) << c.name;
        fat::search state;
        found_file found;
        EXPECT_EQ(volume->find_first(dos_path_of("*.*"), 0, state, found), dos_ok) << c.name;

        // A pointer of its own, so that the refused calls do not touch the file opened for reading
        // above.
        std::unique_ptr<fat::file> refused;
        // Mode 2 asks for reading and writing, where the 0 above asks for reading only. The create
        // that follows names an existing file, which it would otherwise empty.
        EXPECT_EQ(volume->open(readme, 2, refused), dos_access_denied) << c.name;
        EXPECT_EQ(volume->create(readme, 0, refused), dos_access_denied) << c.name;
        EXPECT_EQ(volume->create(dos_path_of("NEW.TXT"), 0, refused), dos_access_denied) << c.name;
        EXPECT_EQ(volume->remove(readme), dos_access_denied) << c.name;
        EXPECT_EQ(volume->set_attributes(readme, 0x01), dos_access_denied) << c.name;
        // File and volume are gone before the bytes are compared, so a write put off until closing
        // or unmounting would show as well.
        file.reset();
        volume.reset();
        EXPECT_SAME_BYTES(read_bytes(image.path()), before) << c.name;
    }
}

// The two flags part the steps: a layout may recognise a volume whose parameters the mount then
// refuses. Where found is false there is nothing to mount, and mounts is not looked at.
struct first_sector_case {
    std::string name;
    const image_kind& kind;
    std::function<void(scratch_image&)> change; // of the image as made; none when empty
    bool found;                                 // by a layout
    bool mounts;                                // once its parameters are checked
};

// Covers each way through the search: all the image kinds unchanged, a Rainbow diskette, a block
// that is found but refused, and two images in which no layout finds a volume.
std::vector<first_sector_case> first_sector_cases() {
    std::vector<first_sector_case> cases;
    for (const image_kind& kind : image_kinds)
        cases.push_back({kind.name, kind, nullptr, true, true});
    cases.push_back(
        {"rainbow_diskette", diskette_360K,
         [](scratch_image& i) {
             make_rainbow_image(i.path(), {{"IO.SYS", "io", 0x07}}, rx50_order::physical);
         },
         true, true});
    cases.push_back({"damaged_parameter_block", diskette_360K,
                     [](scratch_image& i) { i.patch(0x0B, std::string(2, '\0')); }, true, false});
    cases.push_back({"linux_partition", diskette_360K,
                     [](scratch_image& i) { write_bytes(i.path(), partition_table(0x83, 1, 100)); },
                     false, false});
    cases.push_back({"text", diskette_360K,
                     [](scratch_image& i) { write_bytes(i.path(), std::string(4096, 'x')); }, false,
                     false});
    return cases;
}

// Every layout looks at the first sector as one read gave it, and the mount of the volume
// found does not read it again.
TEST(fat_mount, reads_the_first_sector_once) {
    // Counts reads through a disk that wraps the real one and is handed on from the search to the
    // mount, so both steps add to the same counts.
    for (const first_sector_case& c : first_sector_cases()) {
        scratch_image image(c.kind);
        if (c.change)
            c.change(image);
        std::string reason;
        auto file = disks::raw_image_disk::open(image.path(), false, reason);
        ASSERT_NE(file, nullptr) << c.name << ": " << reason;
        // Declared before the disk that counts into it, and still needed once the mount has taken
        // that disk over and the volume is gone.
        std::map<uint32_t, int> reads;
        auto disk = std::make_unique<read_counting_disk>(std::move(file), reads);
        disks::layout_match layout = disks::find_volume(*disk);
        // A fatal check, because the branch below uses the volume that the layout is said to have
        // found.
        ASSERT_EQ(layout.outcome == disks::layout_outcome::found, c.found)
            << c.name << ": " << layout.reason;
        if (c.found) {
            auto volume = fat::volume::mount(
                std::move(disk), std::move(layout.volume), [] { return test_stamp; }, reason);
            EXPECT_EQ(volume != nullptr, c.mounts) << c.name << ": " << reason;
        }
        // A sector that was never read has no entry, and the lookup then gives 0, so this fails
        // for a missing read as well as for a second one.
        EXPECT_EQ(reads[0], 1) << c.name; // the sector where a boot sector or an MBR lies
    }
}

} // namespace
