// The partitions of a hard disk made by sfdisk and mkfs.fat: each primary and logical FAT
// partition is a volume of its own, chosen by number or as the first FAT one; a table that
// loops, points outside the disk or overlaps is refused where it concerns the partition asked
// for, and the disk is left as it was. Two partitions of one disk in one run share its file.
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <unistd.h>

#include "disks/raw_image_disk.h"
#include "fat_fixture.h"
#include "partitioned_disk.h"
#include "same_bytes.h"

namespace {

std::string read_file(fat::volume& volume, const std::string& name) {
    std::unique_ptr<fat::file> file;
    if (volume.open(dos_path_of(name), 0, file) != dos_ok)
        return "(cannot open " + name + ")";
    std::string bytes = read_all(*file);
    file->close();
    return bytes;
}

// Which partition a number gives, and that it is the volume mtools wrote there.
TEST(partitions, each_fat_partition_is_a_volume_of_its_own) {
    partitioned_disk disk;
    for (const disk_partition& p : {primary_1, logical_5, logical_6})
        disk.put(p, "::/WHICH.TXT", "partition " + std::to_string(p.number));
    struct chosen {
        uint32_t asked;
        uint32_t found;
    };
    for (chosen c : {chosen{0, 1}, chosen{1, 1}, chosen{5, 5}, chosen{6, 6}}) {
        disks::disk_match opened =
            disks::open_disk(disk.path(), disks::disk_access::as_allowed, c.asked);
        ASSERT_EQ(opened.outcome, disks::layout_outcome::found) << c.asked << ": " << opened.reason;
        EXPECT_EQ(opened.volume.partition, c.found) << c.asked;
        std::string reason;
        auto volume = fat::volume::mount(
            std::move(opened.disk), std::move(opened.volume), [] { return test_stamp; }, reason);
        ASSERT_NE(volume, nullptr) << c.asked << ": " << reason;
        EXPECT_EQ(read_file(*volume, "WHICH.TXT"), "partition " + std::to_string(c.found))
            << c.asked;
    }
}

// A file written on a logical drive lands there, the other partitions and the tables as they
// were.
TEST(partitions, a_logical_drive_is_written_where_it_lies) {
    partitioned_disk disk;
    std::string before = read_bytes(disk.path());
    std::string reason;
    auto volume = mount_image(disk.path(), reason, disks::disk_access::as_allowed, 5);
    ASSERT_NE(volume, nullptr) << reason;
    std::unique_ptr<fat::file> file;
    ASSERT_EQ(volume->create(dos_path_of("NEW.TXT"), 0x20, file), dos_ok);
    write_all(*file, std::string(5000, 'n'));
    ASSERT_EQ(file->close(), dos_ok);
    volume.reset();

    EXPECT_EQ(disk.contents(logical_5, "::/NEW.TXT"), std::string(5000, 'n'));
    for (const disk_partition& p : {primary_1, logical_5, logical_6})
        EXPECT_EQ(disk.fsck_report(p), "") << p.number;
    std::string after = read_bytes(disk.path());
    ASSERT_EQ(after.size(), before.size());
    uint64_t from = logical_5.offset(), to = from + uint64_t{logical_5.sectors} * 512;
    EXPECT_SAME_BYTES(after.substr(0, from), before.substr(0, from));
    EXPECT_SAME_BYTES(after.substr(to), before.substr(to));
}

// Primaries first, then the logical drives in the order of the chain.
TEST(partitions, without_a_fat_primary_the_first_logical_fat_drive_is_the_volume) {
    partitioned_disk disk;
    disk.set_entry(0, 0, 0x83, primary_1.start, primary_1.sectors);
    disks::disk_match opened = disks::open_disk(disk.path(), disks::disk_access::as_allowed);
    ASSERT_EQ(opened.outcome, disks::layout_outcome::found) << opened.reason;
    EXPECT_EQ(opened.volume.partition, 5u);
    opened = disks::disk_match{};
    disk.set_entry(first_chain_table, 0, 0x83, logical_5.start - first_chain_table,
                   logical_5.sectors);
    opened = disks::open_disk(disk.path(), disks::disk_access::as_allowed);
    ASSERT_EQ(opened.outcome, disks::layout_outcome::found) << opened.reason;
    EXPECT_EQ(opened.volume.partition, 6u);
}

struct table_case {
    const char* name;
    std::function<void(const partitioned_disk&)> change;
    uint32_t asked;
    const char* reason; // the whole reason; empty where the partition mounts all the same
};

// The link of the chain's table at `table` to the next, placed from the extended partition.
void link(const partitioned_disk& disk, uint32_t table, uint32_t next) {
    disk.set_entry(table, 1, 0x05, next - extended_start, 2048);
}

// A chain of `count` tables one after another from the extended partition's start, none
// holding a logical drive.
void chain_of_empty_tables(const partitioned_disk& disk, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t table = extended_start + i;
        disk.patch(uint64_t{table} * 512 + 0x1BE, std::string(64, '\0') + "\x55\xAA");
        if (i + 1 < count)
            link(disk, table, table + 1);
    }
}

void overlapping_primary(const partitioned_disk& disk) {
    disk.set_entry(0, 0, 0x06, primary_1.start, logical_5.start + 1 - primary_1.start);
}

const table_case table_cases[] = {
    {"loop_after_the_partition_asked", [](auto& d) { link(d, second_chain_table, extended_start); },
     6, ""},
    {"loop_before_the_partition_asked",
     [](auto& d) { link(d, second_chain_table, extended_start); }, 7,
     "the extended partition's chain of tables loops back to sector 8256"},
    {"table_linked_to_itself", [](auto& d) { link(d, first_chain_table, first_chain_table); }, 6,
     "the extended partition's chain of tables loops back to sector 8256"},
    {"loop_before_the_first_fat_partition",
     [](auto& d) {
         d.set_entry(0, 0, 0x83, primary_1.start, primary_1.sectors);
         d.set_entry(first_chain_table, 0, 0, 0, 0);
         link(d, first_chain_table, first_chain_table);
     },
     0, "the extended partition's chain of tables loops back to sector 8256"},
    {"loop_that_the_first_fat_partition_does_not_reach",
     [](auto& d) { link(d, second_chain_table, extended_start); }, 0, ""},
    {"chain_longer_than_the_numbers", [](auto& d) { chain_of_empty_tables(d, 252); }, 5,
     "the extended partition's chain holds more than 251 tables"},
    {"chain_as_long_as_the_numbers", [](auto& d) { chain_of_empty_tables(d, 251); }, 5,
     "the partition table holds no partition 5"},
    {"table_outside_the_disk",
     [](auto& d) { d.set_entry(first_chain_table, 1, 0x05, 0x7FFFFFFF, 2048); }, 6,
     "a table of the extended partition's chain lies outside the image file, at sector "
     "2147491903"},
    {"extended_partition_outside_the_disk",
     [](auto& d) { d.set_entry(0, 1, 0x0F, 0x10000000, 0x1000); }, 5,
     "a table of the extended partition's chain lies outside the image file, at sector "
     "268435456"},
    {"logical_drive_outside_the_disk",
     [](auto& d) { d.set_entry(first_chain_table, 0, 0x06, 0x10000000, 2048); }, 5,
     "partition 5 lies outside the image file"},
    {"logical_drive_on_its_own_table",
     [](auto& d) { d.set_entry(first_chain_table, 0, 0x06, 0, logical_5.sectors); }, 5,
     "partition 5 starts at sector 8256, where its table in the extended partition's chain "
     "lies"},
    {"logical_drive_overlapping_a_primary", overlapping_primary, 5,
     "partition 5 overlaps partition 1"},
    {"primary_overlapping_a_logical_drive", overlapping_primary, 1,
     "partition 1 overlaps partition 5"},
    {"first_fat_partition_overlapping", overlapping_primary, 0,
     "the first FAT partition overlaps partition 5"},
    {"overlap_elsewhere", overlapping_primary, 6, ""},
    {"extended_entry_type_85h", [](auto& d) { d.patch(0x1BE + 16 + 4, "\x85"); }, 6, ""},
    {"number_past_the_chain", nullptr, 7, "the partition table holds no partition 7"},
    {"empty_primary_slot", nullptr, 3, "the partition table holds no partition 3"},
    {"extended_partition_itself", nullptr, 2, "partition 2 is not a FAT partition (type 05h)"},
    {"logical_drive_of_another_type",
     [](auto& d) {
         d.set_entry(first_chain_table, 0, 0x83, logical_5.start - first_chain_table, 2048);
     },
     5, "partition 5 is not a FAT partition (type 83h)"},
};

TEST(partitions, a_hostile_table_is_refused_where_it_concerns_the_partition_asked_for) {
    for (const table_case& c : table_cases) {
        partitioned_disk disk;
        if (c.change)
            c.change(disk);
        uint64_t before = disk.digest();
        std::string reason;
        auto volume = mount_image(disk.path(), reason, disks::disk_access::as_allowed, c.asked);
        if (*c.reason == '\0') {
            EXPECT_NE(volume, nullptr) << c.name << ": " << reason;
            continue;
        }
        EXPECT_EQ(volume, nullptr) << c.name;
        EXPECT_EQ(reason, c.reason) << c.name;
        volume.reset();
        EXPECT_EQ(disk.digest(), before) << c.name << ": the disk changed";
    }
}

TEST(partitions, a_disk_without_a_partition_table_has_no_numbered_partition) {
    scratch_image diskette(image_kinds[1]);
    std::string reason;
    EXPECT_EQ(mount_image(diskette.path(), reason, disks::disk_access::as_allowed, 1), nullptr);
    EXPECT_EQ(reason, "the image holds no partition table, so no partition 1");
}

} // namespace

namespace {

std::unique_ptr<disks::raw_image_disk> open_raw(const std::string& path, bool write_protected,
                                                bool beside_another) {
    std::string reason;
    auto disk = disks::raw_image_disk::open(path, write_protected, reason, beside_another);
    EXPECT_NE(disk, nullptr) << reason;
    return disk;
}

bool another_program_may_lock(const std::string& path, bool shared) {
    return run_tool(std::string("flock -n ") + (shared ? "-s " : "") + shell_quoted(path) + " true")
               .status == 0;
}

// Two partitions of one disk on two letters: one open file and one set of locks, each letter
// write-protected by its own setting in either order, and each disk's own writes no change by
// another program to the other, while another program's write is one to both.
TEST(partitions, two_disks_of_one_run_share_the_file_and_its_locks) {
    for (bool first_write_protected : {true, false}) {
        SCOPED_TRACE(first_write_protected ? "the first write-protected" : "the second");
        partitioned_disk disk;
        auto first = open_raw(disk.path(), first_write_protected, false);
        auto second = open_raw(disk.path(), !first_write_protected, true);
        ASSERT_TRUE(first && second);
        EXPECT_TRUE(second->shared());
        EXPECT_NE(first->writable(), second->writable());
        // A writer holds the image: no other program may lock it, not even to read.
        EXPECT_FALSE(another_program_may_lock(disk.path(), true));
        std::string reason;
        EXPECT_EQ(disks::raw_image_disk::open(disk.path(), true, reason), nullptr);
        EXPECT_EQ(reason, "the image is in use by another program");

        disks::raw_image_disk& writer = first->writable() ? *first : *second;
        disks::raw_image_disk& reader = first->writable() ? *second : *first;
        EXPECT_FALSE(writer.changed_by_another());
        EXPECT_FALSE(reader.changed_by_another());
        std::string sector(512, 'w');
        ASSERT_TRUE(writer.write(logical_5.start + 100, 1,
                                 reinterpret_cast<const uint8_t*>(sector.data())));
        EXPECT_FALSE(reader.write(logical_5.start + 101, 1,
                                  reinterpret_cast<const uint8_t*>(sector.data())));
        EXPECT_FALSE(reader.changed_by_another());
        EXPECT_EQ(read_bytes(disk.path(), logical_5.offset() + 100 * 512, 512), sector);

        // mtools takes no lock: its write is seen by both.
        disk.put(logical_6, "::/OTHER.TXT", "written meanwhile");
        EXPECT_TRUE(writer.changed_by_another());
        EXPECT_TRUE(reader.changed_by_another());

        second.reset();
        first.reset();
        EXPECT_TRUE(another_program_may_lock(disk.path(), false));
    }
}

// Two readers hold the image as a reader does, and a letter that would write beside another
// program's reading is refused, the reading letter left as it was.
TEST(partitions, a_writer_beside_a_reader_of_this_run_meets_other_readers) {
    partitioned_disk disk;
    auto reader = open_raw(disk.path(), true, false);
    ASSERT_NE(reader, nullptr);
    int other = open(disk.path().c_str(), O_RDONLY);
    ASSERT_GE(other, 0);
    ASSERT_EQ(flock(other, LOCK_SH | LOCK_NB), 0);
    std::string reason;
    EXPECT_EQ(disks::raw_image_disk::open(disk.path(), false, reason, true), nullptr);
    EXPECT_EQ(reason, "the image is in use by another program");
    close(other);
    // The reader still holds the image as a reader: another program may read, not write.
    EXPECT_TRUE(another_program_may_lock(disk.path(), true));
    EXPECT_FALSE(another_program_may_lock(disk.path(), false));
}

} // namespace
