// salvage on the partitions of a hard disk made by sfdisk and mkfs.fat: a logical drive as a
// drive, several letters on one disk, the same partition twice refused, and a table that
// would lead a drive astray refused before the program starts. What a run leaves is read back
// with mtools and judged by fsck.fat, partition by partition.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "expect.h"
#include "host_runner.h"
#include "line_ends.h"
#include "partitioned_disk.h"
#include "same_bytes.h"
#include "temp_file_builder.h"

namespace {

// salvage with drive C an empty folder and the disk's drives as the environment names them.
scenario on_the_disk(const std::string& name,
                     std::vector<std::pair<std::string, std::string>> environment) {
    scenario s;
    s.name = name;
    s.program = "salvage";
    s.drives = "C";
    s.environment = std::move(environment);
    s.expected_files = {}; // drive C stays empty
    return s;
}

// The disk outside `p` as it was: the tables and the other partitions.
void expect_only_changed(const std::string& before, const std::string& after,
                         const disk_partition& p) {
    ASSERT_EQ(after.size(), before.size());
    uint64_t from = p.offset(), to = from + uint64_t{p.sectors} * 512;
    EXPECT_SAME_BYTES(after.substr(0, from), before.substr(0, from));
    EXPECT_SAME_BYTES(after.substr(to), before.substr(to));
}

// On the logical FAT16 drive and on the logical FAT32 one.
TEST(partition_drive, salvage_recovers_a_file_on_a_logical_drive) {
    for (const disk_partition& logical : {logical_5, logical_6}) {
        SCOPED_TRACE("partition " + std::to_string(logical.number));
        scratch_folder scratch;
        partitioned_disk disk;
        std::string text = text_without_nul(3000, 'l');
        disk.mtools(logical, "mmd", "::/TMP");
        disk.put(logical, "::/TMP/ZOR70000.003", temp_file_in_three_blocks(text));
        std::string before = read_bytes(disk.path());

        scenario s = on_the_disk("salvage_on_a_logical_drive",
                                 {{"MSDOS_DRIVE_D", disk.path()},
                                  {"MSDOS_PARTITION_D", std::to_string(logical.number)},
                                  {"TMP", "D:\\TMP"}});
        s.current_drive = 'D';
        s.arguments = {"NOTES.TXT"};
        expect_outcome(s, run_on_host(s, scratch.path()));

        EXPECT_EQ(disk.contents(logical, "::/NOTES.TXT"), with_crlf(text));
        EXPECT_EQ(disk.mtools(logical, "mdir -b", "::/TMP").output, "");
        for (const disk_partition& p : {primary_1, logical_5, logical_6})
            EXPECT_EQ(disk.fsck_report(p), "") << p.number;
        expect_only_changed(before, read_bytes(disk.path()), logical);
    }
}

// The temp file on the logical FAT32 drive, the text recovered to the first FAT partition
// (drive D, whose number the temp file's name holds), the other logical drive a letter too and
// left alone.
TEST(partition_drive, several_letters_on_one_disk_are_its_partitions) {
    scratch_folder scratch;
    partitioned_disk disk;
    std::string text = text_without_nul(2000, 's');
    disk.mtools(logical_6, "mmd", "::/TMP");
    disk.put(logical_6, "::/TMP/ZOR70000.003", temp_file_in_three_blocks(text));
    disk.put(logical_5, "::/KEEP.TXT", "kept");
    std::string before = read_bytes(disk.path());
    std::string fifth = disk.bytes_of(logical_5);

    scenario s = on_the_disk("salvage_across_partitions", {{"MSDOS_DRIVE_D", disk.path()},
                                                           {"MSDOS_DRIVE_E", disk.path()},
                                                           {"MSDOS_PARTITION_E", "5"},
                                                           {"MSDOS_DRIVE_F", disk.path()},
                                                           {"MSDOS_PARTITION_F", "6"},
                                                           {"TMP", "F:\\TMP"}});
    s.current_drive = 'D';
    s.arguments = {"NOTES.TXT"};
    expect_outcome(s, run_on_host(s, scratch.path()));

    EXPECT_EQ(disk.contents(primary_1, "::/NOTES.TXT"), with_crlf(text));
    EXPECT_EQ(disk.mtools(logical_6, "mdir -b", "::/TMP").output, "");
    for (const disk_partition& p : {primary_1, logical_5, logical_6})
        EXPECT_EQ(disk.fsck_report(p), "") << p.number;
    EXPECT_SAME_BYTES(disk.bytes_of(logical_5), fifth);
    std::string after = read_bytes(disk.path());
    EXPECT_SAME_BYTES(after.substr(0, primary_1.offset()), before.substr(0, primary_1.offset()));
}

struct refusal_case {
    const char* name;
    // The settings after MSDOS_DRIVE_D, the disk: "$D" in a value stands for its path.
    std::vector<std::pair<std::string, std::string>> settings;
    void (*change)(const partitioned_disk&);
    const char* error; // the whole line, "$D" the disk's path
};

void loop_after_the_second_table(const partitioned_disk& disk) {
    disk.set_entry(second_chain_table, 1, 0x05, 0, 2048);
}

void table_outside(const partitioned_disk& disk) {
    disk.set_entry(first_chain_table, 1, 0x05, 0x7FFFFFFF, 2048);
}

void primary_over_the_first_logical(const partitioned_disk& disk) {
    disk.set_entry(0, 0, 0x06, primary_1.start, logical_5.start + 1 - primary_1.start);
}

const refusal_case refusals[] = {
    {"same_image_twice",
     {{"MSDOS_DRIVE_E", "$D"}},
     nullptr,
     "msdos: MSDOS_DRIVE_E=$D: the image is mapped as drives D and E\n"},
    {"first_partition_named_and_not",
     {{"MSDOS_DRIVE_E", "$D"}, {"MSDOS_PARTITION_E", "1"}},
     nullptr,
     "msdos: MSDOS_DRIVE_E=$D: the image's partition 1 is mapped as drives D and E\n"},
    {"logical_drive_twice",
     {{"MSDOS_PARTITION_D", "6"}, {"MSDOS_DRIVE_E", "$D"}, {"MSDOS_PARTITION_E", "6"}},
     nullptr,
     "msdos: MSDOS_DRIVE_E=$D: the image's partition 6 is mapped as drives D and E\n"},
    {"loop",
     {{"MSDOS_PARTITION_D", "7"}},
     loop_after_the_second_table,
     "msdos: MSDOS_DRIVE_D=$D: the extended partition's chain of tables loops back to sector "
     "8256\n"},
    {"table_outside",
     {{"MSDOS_PARTITION_D", "6"}},
     table_outside,
     "msdos: MSDOS_DRIVE_D=$D: a table of the extended partition's chain lies outside the image "
     "file, at sector 2147491903\n"},
    {"overlap",
     {{"MSDOS_PARTITION_D", "5"}},
     primary_over_the_first_logical,
     "msdos: MSDOS_DRIVE_D=$D: partition 5 overlaps partition 1\n"},
    {"number_naming_nothing",
     {{"MSDOS_PARTITION_D", "9"}},
     nullptr,
     "msdos: MSDOS_DRIVE_D=$D: the partition table holds no partition 9\n"},
    {"number_on_a_folder_drive",
     {{"MSDOS_PARTITION_C", "1"}},
     nullptr,
     "msdos: MSDOS_PARTITION_C=1 names drive C:, which is a folder, not a disk image\n"},
    {"number_out_of_range",
     {{"MSDOS_PARTITION_D", "256"}},
     nullptr,
     "msdos: MSDOS_PARTITION_D=256 is not a partition number (1 to 255)\n"},
};

std::string with_disk(std::string text, const std::string& path) {
    for (size_t at; (at = text.find("$D")) != std::string::npos;)
        text.replace(at, 2, path);
    return text;
}

TEST(partition_drive, a_refused_partition_stops_the_start_with_one_line) {
    for (const refusal_case& c : refusals) {
        scratch_folder scratch;
        partitioned_disk disk;
        if (c.change != nullptr)
            c.change(disk);
        uint64_t before = disk.digest();
        std::vector<std::pair<std::string, std::string>> settings = {
            {"MSDOS_DRIVE_D", disk.path()}};
        for (const auto& [name, value] : c.settings)
            settings.push_back({name, with_disk(value, disk.path())});
        scenario s = on_the_disk(c.name, settings);
        s.arguments = {"-l"};
        s.expected_error = with_disk(c.error, disk.path());
        s.expected_status = 2;
        expect_outcome(s, run_on_host(s, scratch.path()));
        EXPECT_EQ(disk.digest(), before) << c.name << ": the disk changed";
    }
}

} // namespace
