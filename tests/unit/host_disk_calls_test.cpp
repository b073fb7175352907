// What a disk tool asks of the host: absolute reads (interrupt 25h, and 21h/7305h) of a drive's
// logical sectors, judged against the bytes of images that mkfs.fat, mtools and dsktrans made,
// and the drive parameter block (21h/32h, and the extended one of 21h/7302h) against the
// volume's boot sector, as each version lays it out.
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "container_image.h"
#include "data_segment.h"
#include "disk_calls.h"
#include "far_memory.h"
#include "fat_image.h"
#include "host/host_dos.h"
#include "host/machine.h"
#include "host_fixture.h"
#include "little_endian.h"
#include "rainbow_image.h"
#include "same_bytes.h"

namespace {

constexpr uint32_t sector = 512;
constexpr size_t room_sectors = 4;
DOS_DATA dos_buffer<room_sectors * sector> sectors;
DOS_DATA dos_buffer<10> packet;

const image_kind& diskette_360K = image_kinds[1];
const image_kind& diskette_1440K = image_kinds[3];
const image_kind& partition_16M = image_kinds[6];
const image_kind& volume_64M_FAT32 = image_kinds[7];
const image_kind& partition_64M_FAT32 = image_kinds[8];
// mkfs.fat -C img 32768: 65,536 sectors, one past what the old form of interrupt 25h numbers.
const image_kind volume_32M{"volume_32M_FAT16", 32768, "-F 16", 0};

std::string sector_bytes(const std::string& logical, uint32_t first, uint32_t count) {
    return logical.substr(size_t{first} * sector, size_t{count} * sector);
}

// A disk whose logical sectors, as MS-DOS numbers them, are known from the tools that made it.
struct disk_case {
    const char* name;
    // Writes the image at `path` and gives the volume's logical sectors in order.
    std::function<std::string(const std::string& path)> make;
};

void PrintTo(const disk_case& c, std::ostream* os) {
    *os << c.name;
}

// The volume of a raw image of `kind`, a file in it so that the data area is not all zeros.
std::string raw_volume(const image_kind& kind, const std::string& path) {
    scratch_image image(kind);
    image.put("::/FILE.TXT", std::string(3000, 'f') + "end of file");
    std::string bytes = read_bytes(image.path());
    write_bytes(path, bytes);
    return bytes.substr(image.volume_offset(), uint64_t{kind.kilobytes} * 1024);
}

const disk_case disk_cases[] = {
    {"diskette_360K", [](const std::string& path) { return raw_volume(diskette_360K, path); }},
    {"diskette_1440K", [](const std::string& path) { return raw_volume(diskette_1440K, path); }},
    {"volume_32M_FAT16", [](const std::string& path) { return raw_volume(volume_32M, path); }},
    // The volume's sector 0 is the partition's first sector, not the MBR.
    {"partition_16M_FAT16",
     [](const std::string& path) { return raw_volume(partition_16M, path); }},
    // Logical sectors through the 2:1 interleave of tracks 2 to 79.
    {"rainbow_physical_order",
     [](const std::string& path) {
         make_rainbow_image(path, {{"IO.SYS", std::string(5000, 'i')}, {"B.TXT", "b"}},
                            rx50_order::physical);
         return in_logical_order(read_bytes(path));
     }},
    {"imagedisk_360K",
     [](const std::string& path) {
         std::string raw = raw_volume(diskette_360K, path);
         write_bytes(path, container_of(raw, diskette_360k_shape, container_kind::imd));
         return raw;
     }},
};

class absolute_read : public host_dos_test, public testing::WithParamInterface<disk_case> {
  protected:
    void SetUp() override {
        host_dos_test::SetUp();
        std::string path = host("DISK.IMG").string();
        logical = GetParam().make(path);
        mount_image(0, path);
        ASSERT_TRUE(dos_get_drive_parameters(1, drive));
    }

    // The sectors as interrupt 25h reads them, empty where it refuses.
    std::string read(uint32_t first, uint16_t count) {
        std::memset(sectors.bytes, 0x5A, sizeof sectors.bytes);
        disk_status status = dos_absolute_read(drive, first, count, span_of(sectors));
        EXPECT_TRUE(status.ok) << std::hex << status.code << " at " << std::dec << first;
        return status.ok ? std::string(sectors.bytes, size_t{count} * sector) : "";
    }

    std::string logical;
    dos_drive_parameters drive{};
};

TEST_P(absolute_read, gives_the_volumes_logical_sectors_as_the_tools_laid_them) {
    uint32_t end = volume_sectors(drive);
    ASSERT_LE(end, logical.size() / sector);
    std::vector<uint32_t> firsts = {0,
                                    1,
                                    drive.reserved_sectors,
                                    drive.first_root_sector,
                                    drive.first_data_sector,
                                    drive.first_data_sector + 5u,
                                    end / 2,
                                    end - 1};
    if (end > 0x10000)
        firsts.insert(firsts.end(), {0xFFFF, 0x10000});
    for (uint32_t first : firsts)
        EXPECT_SAME_BYTES(read(first, 1), sector_bytes(logical, first, 1)) << first;
    // A run of sectors at once, up to the last.
    EXPECT_SAME_BYTES(read(end - room_sectors, room_sectors),
                      sector_bytes(logical, end - room_sectors, room_sectors));
    EXPECT_SAME_BYTES(read(drive.first_data_sector, 3),
                      sector_bytes(logical, drive.first_data_sector, 3));
}

TEST_P(absolute_read, refuses_sectors_past_the_volume_and_reads_none) {
    uint32_t total = static_cast<uint32_t>(logical.size() / sector);
    for (auto [first, count] : {std::pair<uint32_t, uint16_t>{total, 1},
                                {total - 1, 2},
                                {total + 100, 1},
                                {0xFFFFFFFF, 1}}) {
        std::memset(sectors.bytes, 0x5A, sizeof sectors.bytes);
        disk_status status = dos_absolute_read(drive, first, count, span_of(sectors));
        EXPECT_FALSE(status.ok) << first;
        EXPECT_EQ(status.code, 0x0408) << first;
        EXPECT_EQ(sectors.bytes[0], 0x5A);
    }
}

INSTANTIATE_TEST_SUITE_P(host, absolute_read, testing::ValuesIn(disk_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Interrupt 25h as a program issues it, by its registers.
struct int25_answer {
    bool carry;
    uint16_t ax;
};

int25_answer old_form(uint8_t drive, uint16_t count, uint16_t first) {
    dos_registers r{};
    r.ax = drive;
    r.cx = count;
    r.dx = first;
    r.bx = span_of(sectors).offset;
    r.ds = program_data_segment();
    int25(r);
    return {r.carry, r.ax};
}

int25_answer packet_form(uint8_t drive, uint32_t first, uint16_t count) {
    auto* p = reinterpret_cast<uint8_t*>(packet.bytes);
    put_little_endian_long(p, first);
    put_little_endian_word(p + 4, count);
    put_little_endian_word(p + 6, span_of(sectors).offset);
    put_little_endian_word(p + 8, program_data_segment());
    dos_registers r{};
    r.ax = drive;
    r.cx = 0xFFFF;
    r.bx = span_of(packet).offset;
    r.ds = program_data_segment();
    int25(r);
    return {r.carry, r.ax};
}

// What MS-DOS answers where the drive is no disk, and where the form does not fit the volume
// or the version.
struct refusal_case {
    const char* name;
    uint8_t major, minor;
    const image_kind* image; // on drive A
    std::function<int25_answer()> call;
    bool carry;
    uint16_t ax; // with the carry flag
};

void PrintTo(const refusal_case& c, std::ostream* os) {
    *os << c.name;
}

const refusal_case refusal_cases[] = {
    // Drive C is a folder, drive D is not mapped, and there are no letters past Z.
    {"a_folder_is_an_unknown_unit", 5, 0, &diskette_360K, [] { return old_form(2, 1, 0); }, true,
     0x0201},
    {"an_unmapped_letter_is_an_unknown_unit", 5, 0, &diskette_360K,
     [] { return old_form(3, 1, 0); }, true, 0x0201},
    {"a_letter_past_z_is_an_unknown_unit", 5, 0, &diskette_360K, [] { return old_form(26, 1, 0); },
     true, 0x0201},
    {"a_folder_in_the_packet_form_too", 5, 0, &diskette_360K, [] { return packet_form(2, 0, 1); },
     true, 0x0201},
    // A volume of more than 65,535 sectors wants the packet from 4.0 on, and from 3.31.
    {"the_old_form_on_a_big_volume_at_5_00", 5, 0, &volume_32M, [] { return old_form(0, 1, 0); },
     true, 0x0207},
    {"the_old_form_on_a_big_volume_at_4_00", 4, 0, &volume_32M, [] { return old_form(0, 1, 0); },
     true, 0x0207},
    {"the_old_form_on_a_big_volume_at_3_31", 3, 31, &volume_32M, [] { return old_form(0, 1, 0); },
     true, 0x0207},
    {"the_old_form_on_a_big_volume_at_3_30", 3, 30, &volume_32M, [] { return old_form(0, 1, 0); },
     false, 0},
    {"the_packet_form_at_3_31", 3, 31, &volume_32M, [] { return packet_form(0, 0xFFFF, 1); }, false,
     0},
    {"the_packet_form_at_5_00", 5, 0, &volume_32M, [] { return packet_form(0, 0xFFFF, 1); }, false,
     0},
    // Before 3.31 CX FFFFh is a count: 65,535 sectors, past a diskette's end.
    {"the_packet_form_before_3_31_is_a_count", 3, 30, &diskette_360K,
     [] { return packet_form(0, 0, 1); }, true, 0x0408},
    {"the_old_form_past_the_end", 5, 0, &diskette_360K, [] { return old_form(0, 1, 720); }, true,
     0x0408},
    {"the_packet_form_past_the_end", 5, 0, &diskette_360K,
     [] { return packet_form(0, 0x10000 + 5, 1); }, true, 0x0408},
    {"nothing_read_is_no_error", 5, 0, &diskette_360K, [] { return old_form(0, 0, 720); }, false,
     0},
};

class int25_refusal : public host_dos_test, public testing::WithParamInterface<refusal_case> {};

TEST_P(int25_refusal, answers_as_ms_dos_does) {
    const refusal_case& c = GetParam();
    scratch_image image(*c.image);
    mount_image(0, image.path());
    settings().major_version = c.major;
    settings().minor_version = c.minor;
    int25_answer answer = c.call();
    EXPECT_EQ(answer.carry, c.carry);
    if (c.carry) {
        EXPECT_EQ(answer.ax, c.ax) << std::hex << answer.ax;
    }
}

INSTANTIATE_TEST_SUITE_P(host, int25_refusal, testing::ValuesIn(refusal_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The sectors of a volume's first 64K read by the old form at 3.30 are the volume's own.
TEST_F(host_dos_test, the_old_form_reads_a_big_volume_at_3_30) {
    scratch_image image(volume_32M);
    image.put("::/FILE.TXT", "on a big volume");
    mount_image(0, image.path());
    settings().major_version = 3;
    settings().minor_version = 30;
    std::string bytes = read_bytes(image.path());
    for (uint16_t first : {0, 1, 300, 0xFFFF}) {
        int25_answer answer = old_form(0, 1, first);
        ASSERT_FALSE(answer.carry) << std::hex << answer.ax;
        EXPECT_SAME_BYTES(std::string(sectors.bytes, sector), sector_bytes(bytes, first, 1));
    }
}

// What the program wrote through its handles is what it reads of the disk, before the file is
// closed; and another program's write after a read is read, not the sectors read ahead.
TEST_F(host_dos_test, reads_what_was_written_and_what_another_program_wrote) {
    scratch_image image(diskette_360K);
    mount_image(0, image.path());
    settings().current_drive = 0;
    dos_drive_parameters drive{};
    ASSERT_TRUE(dos_get_drive_parameters(0, drive));
    std::string text;
    for (int i = 0; text.size() < 600; ++i)
        text += "line " + std::to_string(i) + "\r\n";
    text.resize(600);
    uint16_t handle = create_or_fail("NEW.TXT");
    write_or_fail(handle, text);
    // The first file of an empty volume takes cluster 2, the data area's first.
    disk_status status =
        dos_absolute_read(drive, drive.first_data_sector, 2, span_of(sectors, 0, 2 * sector));
    ASSERT_TRUE(status.ok) << status.code;
    EXPECT_SAME_BYTES(std::string(sectors.bytes, text.size()), text);
    EXPECT_TRUE(dos_close(handle).ok());
    EXPECT_EQ(image.clusters("::/NEW.TXT"), "<2>");

    uint32_t later = drive.first_data_sector + 10u;
    ASSERT_TRUE(dos_absolute_read(drive, later - 1, 1, span_of(sectors)).ok);
    image.patch(uint64_t{later} * sector, "another program's bytes");
    ASSERT_TRUE(dos_absolute_read(drive, later, 1, span_of(sectors)).ok);
    EXPECT_EQ(std::string(sectors.bytes, 23), "another program's bytes");
    EXPECT_EQ(image.fsck_report(), "");
}

// The call log and fault injection see an absolute read as "INT25", apart from function 25h of
// interrupt 21h; a fault gives the read the status word it names, and reads nothing.
TEST_F(host_dos_test, absolute_reads_are_logged_and_failed_as_int25) {
    scratch_image image(diskette_360K);
    mount_image(0, image.path());
    std::string log = host("calls.log").string();
    setenv("MSDOS_CALL_LOG", log.c_str(), 1);
    setenv("MSDOS_FAIL_CALL", "INT25#2", 1);
    setenv("MSDOS_FAIL_ERROR", "1032", 1); // 0408h
    machine().faults = fault_plan{};
    dos_get_version();
    int25_answer first = old_form(0, 1, 0);
    int25_answer vector = {dos_request(0x2524).carry, 0};
    std::memset(sectors.bytes, 0x5A, sizeof sectors.bytes);
    int25_answer failed = old_form(0, 1, 1);
    dos_drive_parameters drive{};
    bool parameters = dos_get_drive_parameters(1, drive);
    close(machine().faults.log);
    machine().faults = fault_plan{};
    for (const char* name : {"MSDOS_CALL_LOG", "MSDOS_FAIL_CALL", "MSDOS_FAIL_ERROR"})
        unsetenv(name);

    EXPECT_FALSE(first.carry);
    EXPECT_TRUE(vector.carry); // not served
    EXPECT_TRUE(failed.carry);
    EXPECT_EQ(failed.ax, 0x0408);
    EXPECT_EQ(sectors.bytes[0], 0x5A);
    EXPECT_TRUE(parameters);
    EXPECT_EQ(read_bytes(log), "1 30 00\n2 INT25 00\n3 25 24\n4 INT25 00\n5 32 00\n6 30 00\n");
}

// The drive parameter block of a volume, judged against its boot sector, at each layout.
struct boot_numbers {
    uint32_t bytes_per_sector, sectors_per_cluster, reserved, fats, root_entries, total,
        fat_sectors;
    uint8_t media;
    uint32_t root_start() const { return reserved + fats * fat_sectors; }
    uint32_t data_start() const {
        return root_start() + (root_entries * 32 + bytes_per_sector - 1) / bytes_per_sector;
    }
    uint32_t highest_cluster() const { return (total - data_start()) / sectors_per_cluster + 1; }
};

boot_numbers boot_numbers_of(const std::string& boot) {
    auto b = reinterpret_cast<const uint8_t*>(boot.data());
    uint32_t total = little_endian_word(b + 0x13);
    return {little_endian_word(b + 0x0B), b[0x0D],
            little_endian_word(b + 0x0E), b[0x10],
            little_endian_word(b + 0x11), total != 0 ? total : little_endian_long(b + 0x20),
            little_endian_word(b + 0x16), b[0x15]};
}

struct layout_case {
    uint8_t major, minor;
    const image_kind* image;
};

void PrintTo(const layout_case& c, std::ostream* os) {
    *os << int{c.major} << "." << int{c.minor} << " " << c.image->name;
}

class drive_parameter_block : public host_dos_test,
                              public testing::WithParamInterface<layout_case> {};

TEST_P(drive_parameter_block, is_laid_out_as_the_version_lays_it_out) {
    const layout_case& c = GetParam();
    scratch_image image(*c.image);
    mount_image(0, image.path());
    settings().major_version = c.major;
    settings().minor_version = c.minor;
    boot_numbers boot = boot_numbers_of(read_bytes(image.path(), image.volume_offset(), sector));

    dos_registers r = dos_request(0x3200, 0, 0, 1);
    ASSERT_EQ(low_byte(r.ax), 0x00);
    EXPECT_NE(r.ds, program_data_segment()); // MS-DOS's own memory
    auto byte = [&](uint16_t at) { return far_byte(r.ds, static_cast<uint16_t>(r.bx + at)); };
    auto word = [&](uint16_t at) { return far_word(r.ds, static_cast<uint16_t>(r.bx + at)); };
    // Fields that every version keeps in place.
    EXPECT_EQ(byte(0x00), 0); // drive A
    EXPECT_EQ(word(0x02), boot.bytes_per_sector);
    EXPECT_EQ(byte(0x04) + 1u, boot.sectors_per_cluster);
    EXPECT_EQ(1u << byte(0x05), boot.sectors_per_cluster);
    EXPECT_EQ(word(0x06), boot.reserved);
    EXPECT_EQ(byte(0x08), boot.fats);
    EXPECT_EQ(word(0x09), boot.root_entries);
    EXPECT_EQ(word(0x0B), boot.data_start());
    EXPECT_EQ(word(0x0D), boot.highest_cluster());
    // From 4.0 sectors per FAT is a word, and what follows moves by one.
    uint16_t s = c.major >= 4 ? 1 : 0;
    EXPECT_EQ(c.major >= 4 ? word(0x0F) : byte(0x0F), boot.fat_sectors);
    EXPECT_EQ(word(0x10 + s), boot.root_start());
    EXPECT_EQ(byte(0x16 + s), boot.media);
    EXPECT_EQ(byte(0x17 + s), 0x00);   // accessed
    EXPECT_EQ(word(0x18 + s), 0xFFFF); // the last block: A is the only disk
    EXPECT_EQ(word(0x1A + s), 0xFFFF);
    uint16_t driver_offset = word(0x12 + s), driver_segment = word(0x14 + s);
    EXPECT_EQ(far_word(driver_segment, driver_offset), 0xFFFF); // the last driver
    if (c.major >= 3) {
        EXPECT_EQ(word(0x1E + s), 0xFFFF); // free clusters unknown
    } else {
        EXPECT_EQ(byte(0x1E), 0); // the root as current directory: an empty path
    }

    dos_drive_parameters parsed{};
    ASSERT_TRUE(dos_get_drive_parameters(1, parsed));
    EXPECT_EQ(parsed.drive, 0);
    EXPECT_EQ(parsed.bytes_per_sector, boot.bytes_per_sector);
    EXPECT_EQ(parsed.sectors_per_cluster, boot.sectors_per_cluster);
    EXPECT_EQ(parsed.reserved_sectors, boot.reserved);
    EXPECT_EQ(parsed.fat_count, boot.fats);
    EXPECT_EQ(parsed.root_entries, boot.root_entries);
    EXPECT_EQ(parsed.first_data_sector, boot.data_start());
    EXPECT_EQ(parsed.highest_cluster, boot.highest_cluster());
    EXPECT_EQ(parsed.sectors_per_fat, boot.fat_sectors);
    EXPECT_EQ(parsed.first_root_sector, boot.root_start());
    EXPECT_EQ(parsed.media, boot.media);
    EXPECT_LE(volume_sectors(parsed), boot.total);
    EXPECT_GT(volume_sectors(parsed) + boot.sectors_per_cluster, boot.total);
}

INSTANTIATE_TEST_SUITE_P(
    host, drive_parameter_block,
    testing::Values(layout_case{2, 11, &diskette_360K}, layout_case{3, 30, &diskette_360K},
                    layout_case{5, 0, &diskette_360K}, layout_case{2, 11, &diskette_1440K},
                    layout_case{3, 30, &diskette_1440K}, layout_case{5, 0, &diskette_1440K},
                    layout_case{3, 30, &partition_16M}, layout_case{5, 0, &volume_32M}),
    [](const auto& info) {
        return "version_" + std::to_string(info.param.major) + "_" +
               std::to_string(info.param.minor) + "_" + info.param.image->name;
    });

// AL FFh for a folder and for a letter with no drive; 0 is the current drive. The blocks of two
// disks are chained in the order of their letters.
TEST_F(host_dos_test, drive_parameter_blocks_only_for_disks_chained_by_letter) {
    scratch_image a(diskette_360K);
    scratch_image b(diskette_1440K);
    mount_image(0, a.path());
    mount_image(1, b.path());
    for (uint8_t no_disk : {3, 4, 27, 255}) {
        EXPECT_EQ(low_byte(dos_request(0x3200, 0, 0, no_disk).ax), 0xFF) << int{no_disk};
        dos_drive_parameters none{};
        EXPECT_FALSE(dos_get_drive_parameters(no_disk, none)) << int{no_disk};
    }
    EXPECT_EQ(low_byte(dos_request(0x3200, 0, 0, 0).ax), 0xFF); // the current drive, C
    settings().current_drive = 1;
    dos_drive_parameters current{};
    ASSERT_TRUE(dos_get_drive_parameters(0, current));
    EXPECT_EQ(current.drive, 1);
    EXPECT_EQ(current.media, 0xF0);

    dos_registers first = dos_request(0x3200, 0, 0, 1);
    dos_registers second = dos_request(0x3200, 0, 0, 2);
    EXPECT_EQ(far_word(first.ds, static_cast<uint16_t>(first.bx + 0x19)), second.bx);
    EXPECT_EQ(far_word(first.ds, static_cast<uint16_t>(first.bx + 0x1B)), second.ds);
    EXPECT_EQ(far_byte(second.ds, static_cast<uint16_t>(second.bx + 0x01)), 1); // second unit
}

// Function 7302h as a program issues it: DL the drive, ES:DI the buffer, CX its length, the
// buffer's first word the length of the block that follows it. The buffer is 5Ah elsewhere.
DOS_DATA dos_buffer<0x50> extended;

dos_registers extended_block_call(uint8_t drive, uint16_t length = 0x3F) {
    std::memset(extended.bytes, 0x5A, sizeof extended.bytes);
    put_little_endian_word(reinterpret_cast<uint8_t*>(extended.bytes), 0x3D);
    dos_registers r{};
    r.ax = 0x7302;
    r.cx = length;
    r.dx = drive;
    r.ds = program_data_segment();
    r.es = r.ds;
    r.di = span_of(extended).offset;
    int21(r);
    return r;
}

// Function 7305h as a program issues it, with interrupt 25h's packet at DS:BX.
dos_registers extended_read_call(uint8_t drive, uint32_t first, uint16_t count, uint16_t mode = 0,
                                 uint16_t cx = 0xFFFF) {
    std::memset(sectors.bytes, 0x5A, sizeof sectors.bytes);
    auto* p = reinterpret_cast<uint8_t*>(packet.bytes);
    put_little_endian_long(p, first);
    put_little_endian_word(p + 4, count);
    put_little_endian_word(p + 6, span_of(sectors).offset);
    put_little_endian_word(p + 8, program_data_segment());
    dos_registers r{};
    r.ax = 0x7305;
    r.cx = cx;
    r.dx = drive;
    r.si = mode;
    r.ds = program_data_segment();
    r.bx = span_of(packet).offset;
    int21(r);
    return r;
}

// The FAT32 numbers of a boot sector: 0 for FAT12 and FAT16, whose block has none.
struct fat32_numbers {
    uint32_t fat_sectors, root_cluster, fsinfo, backup;
    uint16_t flags;
};

fat32_numbers fat32_numbers_of(const std::string& boot) {
    auto b = reinterpret_cast<const uint8_t*>(boot.data());
    if (little_endian_word(b + 0x16) != 0)
        return {};
    return {little_endian_long(b + 0x24), little_endian_long(b + 0x2C),
            little_endian_word(b + 0x30), little_endian_word(b + 0x32),
            little_endian_word(b + 0x28)};
}

uint32_t total_of(const std::string& boot) {
    auto b = reinterpret_cast<const uint8_t*>(boot.data());
    uint32_t total = little_endian_word(b + 0x13);
    return total != 0 ? total : little_endian_long(b + 0x20);
}

class extended_drive_parameter_block : public host_dos_test,
                                       public testing::WithParamInterface<layout_case> {};

// The block's bytes, offset by offset, against the boot sector; the same at every version, as
// the host serves the call whatever version it reports.
TEST_P(extended_drive_parameter_block, is_laid_out_as_ms_dos_7_1_lays_it_out) {
    const layout_case& c = GetParam();
    scratch_image image(*c.image);
    mount_image(0, image.path());
    settings().major_version = c.major;
    settings().minor_version = c.minor;
    std::string boot_sector = read_bytes(image.path(), image.volume_offset(), sector);
    fat32_numbers wide = fat32_numbers_of(boot_sector);
    bool fat32 = wide.root_cluster != 0;
    boot_numbers boot = boot_numbers_of(boot_sector);
    uint32_t fat_sectors = fat32 ? wide.fat_sectors : boot.fat_sectors;
    uint32_t root_start = boot.reserved + boot.fats * fat_sectors;
    uint32_t data_start = root_start + (boot.root_entries * 32 + sector - 1) / sector;
    uint32_t highest = (total_of(boot_sector) - data_start) / boot.sectors_per_cluster + 1;

    dos_registers r = extended_block_call(1);
    ASSERT_FALSE(r.carry) << std::hex << r.ax;
    auto* buffer = reinterpret_cast<const uint8_t*>(extended.bytes);
    const uint8_t* b = buffer + 2;
    EXPECT_EQ(little_endian_word(buffer), 0x3D);
    EXPECT_EQ(b[0x00], 0); // drive A
    EXPECT_EQ(b[0x01], 0); // its unit
    EXPECT_EQ(little_endian_word(b + 0x02), boot.bytes_per_sector);
    EXPECT_EQ(b[0x04] + 1u, boot.sectors_per_cluster);
    EXPECT_EQ(1u << b[0x05], boot.sectors_per_cluster);
    EXPECT_EQ(little_endian_word(b + 0x06), boot.reserved);
    EXPECT_EQ(b[0x08], boot.fats);
    EXPECT_EQ(little_endian_word(b + 0x09), boot.root_entries);
    // The words that FAT32 widened hold 0 there; the doublewords behind hold the numbers.
    EXPECT_EQ(little_endian_word(b + 0x0B), fat32 ? 0 : data_start);
    EXPECT_EQ(little_endian_word(b + 0x0D), fat32 ? 0 : highest);
    EXPECT_EQ(little_endian_word(b + 0x0F), fat32 ? 0 : fat_sectors);
    EXPECT_EQ(little_endian_word(b + 0x11), fat32 ? 0 : root_start);
    EXPECT_EQ(little_endian_long(b + 0x13), 0u); // no driver's address without the signature
    EXPECT_EQ(b[0x17], boot.media);
    EXPECT_EQ(b[0x18], 0x00);                            // flags
    EXPECT_EQ(little_endian_long(b + 0x19), 0u);         // no next block
    EXPECT_EQ(little_endian_long(b + 0x1F), 0xFFFFFFFF); // free clusters unknown
    EXPECT_EQ(little_endian_word(b + 0x23), fat32 ? wide.flags : 0);
    EXPECT_EQ(little_endian_word(b + 0x25), fat32 ? wide.fsinfo : 0xFFFF);
    EXPECT_EQ(little_endian_word(b + 0x27), fat32 ? wide.backup : 0xFFFF);
    EXPECT_EQ(little_endian_long(b + 0x29), data_start);
    EXPECT_EQ(little_endian_long(b + 0x2D), highest);
    EXPECT_EQ(little_endian_long(b + 0x31), fat_sectors);
    EXPECT_EQ(little_endian_long(b + 0x35), wide.root_cluster);
    EXPECT_EQ(little_endian_long(b + 0x39), 0xFFFFFFFF);
    for (size_t at = 0x3F; at < sizeof extended.bytes; ++at)
        EXPECT_EQ(buffer[at], 0x5A) << "past the length, at " << at;

    dos_drive_parameters parsed{};
    ASSERT_TRUE(dos_get_extended_drive_parameters(1, extended.bytes, parsed));
    EXPECT_EQ(parsed.drive, 0);
    EXPECT_EQ(parsed.bytes_per_sector, boot.bytes_per_sector);
    EXPECT_EQ(parsed.sectors_per_cluster, boot.sectors_per_cluster);
    EXPECT_EQ(parsed.reserved_sectors, boot.reserved);
    EXPECT_EQ(parsed.fat_count, boot.fats);
    EXPECT_EQ(parsed.root_entries, boot.root_entries);
    EXPECT_EQ(parsed.first_data_sector, data_start);
    EXPECT_EQ(parsed.highest_cluster, highest);
    EXPECT_EQ(parsed.sectors_per_fat, fat_sectors);
    EXPECT_EQ(parsed.media, boot.media);
    EXPECT_EQ(parsed.root_cluster, wide.root_cluster);
    EXPECT_EQ(parsed.active_fat, 0);
    if (!fat32) {
        EXPECT_EQ(parsed.first_root_sector, root_start);
    }
    // Function 32h has no block for a FAT32 drive; on FAT12 and FAT16 the two agree.
    dos_drive_parameters old{};
    EXPECT_EQ(dos_get_drive_parameters(1, old), !fat32);
    if (!fat32 && c.major >= 4) {
        EXPECT_EQ(std::memcmp(&old, &parsed, sizeof old), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    host, extended_drive_parameter_block,
    testing::Values(layout_case{7, 10, &diskette_360K}, layout_case{7, 10, &diskette_1440K},
                    layout_case{7, 10, &partition_16M}, layout_case{5, 0, &volume_32M},
                    layout_case{7, 10, &volume_32M}, layout_case{2, 11, &volume_64M_FAT32},
                    layout_case{5, 0, &volume_64M_FAT32}, layout_case{7, 10, &volume_64M_FAT32},
                    layout_case{7, 10, &partition_64M_FAT32}),
    [](const auto& info) {
        return "version_" + std::to_string(info.param.major) + "_" +
               std::to_string(info.param.minor) + "_" + info.param.image->name;
    });

// A buffer shorter than the block, a folder and a letter with no drive are refused and nothing
// is written; 0 is the current drive.
TEST_F(host_dos_test, extended_drive_parameter_block_refusals) {
    scratch_image a(volume_64M_FAT32);
    mount_image(0, a.path());
    struct row {
        uint8_t drive;
        uint16_t length;
        uint16_t ax;
    };
    for (row refused : {row{1, 0x3E, 0x0018}, row{1, 0, 0x0018}, row{3, 0x3F, 0x000F},
                        row{4, 0x3F, 0x000F}, row{27, 0x3F, 0x000F}}) {
        dos_registers r = extended_block_call(refused.drive, refused.length);
        EXPECT_TRUE(r.carry) << int{refused.drive};
        EXPECT_EQ(r.ax, refused.ax) << int{refused.drive};
        EXPECT_EQ(static_cast<uint8_t>(extended.bytes[2]), 0x5A) << int{refused.drive};
        dos_drive_parameters none{};
        EXPECT_EQ(dos_get_extended_drive_parameters(refused.drive, extended.bytes, none),
                  refused.drive == 1); // the program's buffer has the length
    }
    settings().current_drive = 0;
    dos_registers current = extended_block_call(0);
    EXPECT_FALSE(current.carry);
    EXPECT_EQ(static_cast<uint8_t>(extended.bytes[2]), 0); // drive A
}

// Where MS-DOS refuses function 7302h (an MS-DOS that does not know it sets the carry flag, or
// answers AL 00h and leaves the buffer) the program has no extended block and falls back to 32h.
TEST_F(host_dos_test, no_extended_block_where_ms_dos_refuses_function_7302h) {
    scratch_image a(diskette_360K);
    mount_image(0, a.path());
    setenv("MSDOS_FAIL_CALL", "7302#1", 1);
    setenv("MSDOS_FAIL_ERROR", "1", 1);
    machine().faults = fault_plan{};
    dos_drive_parameters p{};
    bool got = dos_get_extended_drive_parameters(1, extended.bytes, p);
    machine().faults = fault_plan{};
    for (const char* name : {"MSDOS_FAIL_CALL", "MSDOS_FAIL_ERROR"})
        unsetenv(name);
    EXPECT_FALSE(got);
    EXPECT_TRUE(dos_get_extended_drive_parameters(1, extended.bytes, p));
}

// 7305h gives the sectors that the tools laid out, on every disk, whatever the version.
class extended_absolute_read : public host_dos_test,
                               public testing::WithParamInterface<disk_case> {};

TEST_P(extended_absolute_read, gives_the_volumes_logical_sectors_as_the_tools_laid_them) {
    std::string path = host("DISK.IMG").string();
    std::string logical = GetParam().make(path);
    mount_image(0, path);
    dos_drive_parameters drive{};
    ASSERT_TRUE(dos_get_extended_drive_parameters(1, extended.bytes, drive));
    uint32_t end = volume_sectors(drive);
    ASSERT_LE(end, logical.size() / sector);
    for (uint8_t major : {3, 7}) {
        settings().major_version = major;
        for (uint32_t first : {0u, 1u, uint32_t{drive.reserved_sectors}, drive.first_data_sector,
                               end / 2, static_cast<uint32_t>(end - room_sectors)}) {
            dos_registers r = extended_read_call(1, first, room_sectors);
            ASSERT_FALSE(r.carry) << std::hex << r.ax << " at " << std::dec << first;
            EXPECT_SAME_BYTES(std::string(sectors.bytes, room_sectors * sector),
                              sector_bytes(logical, first, room_sectors))
                << first;
        }
    }
    // What dos_absolute_read gives on it: 7305h on FAT32, interrupt 25h elsewhere.
    std::memset(sectors.bytes, 0x5A, sizeof sectors.bytes);
    ASSERT_TRUE(dos_absolute_read(drive, end - 1, 1, span_of(sectors)).ok);
    EXPECT_SAME_BYTES(std::string(sectors.bytes, sector), sector_bytes(logical, end - 1, 1));
}

std::vector<disk_case> extended_read_cases() {
    std::vector<disk_case> cases(std::begin(disk_cases), std::end(disk_cases));
    cases.push_back({"volume_64M_FAT32",
                     [](const std::string& path) { return raw_volume(volume_64M_FAT32, path); }});
    cases.push_back({"partition_64M_FAT32", [](const std::string& path) {
                         return raw_volume(partition_64M_FAT32, path);
                     }});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(host, extended_absolute_read, testing::ValuesIn(extended_read_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// What 7305h refuses, with MS-DOS error codes, reading nothing and writing nothing; and what
// function 32h and interrupt 25h answer on a FAT32 drive, as MS-DOS 7.1 does.
TEST_F(host_dos_test, extended_absolute_read_refusals_and_the_old_calls_on_fat32) {
    scratch_image a(volume_64M_FAT32);
    a.put("::/FILE.TXT", "on FAT32");
    mount_image(0, a.path());
    std::string before = read_bytes(a.path());
    uint32_t total = total_of(read_bytes(a.path(), 0, sector));
    struct row {
        const char* name;
        std::function<dos_registers()> call;
        uint16_t ax;
    };
    const row rows[] = {
        {"a_write", [] { return extended_read_call(1, 0, 1, 0x0001); }, 0x0013},
        {"a_write_of_file_data", [] { return extended_read_call(1, 100, 1, 0x6001); }, 0x0013},
        {"without_the_packet", [] { return extended_read_call(1, 0, 1, 0, 1); }, 0x0001},
        {"the_current_drive", [] { return extended_read_call(0, 0, 1); }, 0x000F},
        {"a_folder", [] { return extended_read_call(3, 0, 1); }, 0x000F},
        {"an_unmapped_letter", [] { return extended_read_call(4, 0, 1); }, 0x000F},
        {"past_the_end", [total] { return extended_read_call(1, total, 1); }, 0x001B},
        {"across_the_end", [total] { return extended_read_call(1, total - 1, 2); }, 0x001B},
    };
    for (const row& r : rows) {
        dos_registers answer = r.call();
        EXPECT_TRUE(answer.carry) << r.name;
        EXPECT_EQ(answer.ax, r.ax) << r.name << ": " << std::hex << answer.ax;
        EXPECT_EQ(sectors.bytes[0], 0x5A) << r.name;
    }
    EXPECT_SAME_BYTES(read_bytes(a.path()), before);

    for (uint8_t major : {3, 7}) {
        settings().major_version = major;
        settings().minor_version = major == 3 ? 30 : 10;
        EXPECT_EQ(low_byte(dos_request(0x3200, 0, 0, 1).ax), 0xFF) << int{major};
        int25_answer old = old_form(0, 1, 0);
        EXPECT_TRUE(old.carry);
        EXPECT_EQ(old.ax, 0x0207) << std::hex << old.ax;
        int25_answer with_packet = packet_form(0, 0, 1);
        EXPECT_TRUE(with_packet.carry);
        EXPECT_EQ(with_packet.ax, 0x0207) << std::hex << with_packet.ax;
    }
}

// The call log and fault injection see 7302h and 7305h as function 73h with their
// subfunctions; a fault gives the error it names and reads nothing.
TEST_F(host_dos_test, extended_calls_are_logged_and_failed_by_subfunction) {
    scratch_image image(volume_64M_FAT32);
    mount_image(0, image.path());
    std::string log = host("calls.log").string();
    setenv("MSDOS_CALL_LOG", log.c_str(), 1);
    setenv("MSDOS_FAIL_CALL", "7305#2", 1);
    setenv("MSDOS_FAIL_ERROR", "31", 1);
    machine().faults = fault_plan{};
    dos_registers block = extended_block_call(1);
    dos_registers first = extended_read_call(1, 0, 1);
    dos_registers failed = extended_read_call(1, 1, 1);
    close(machine().faults.log);
    machine().faults = fault_plan{};
    for (const char* name : {"MSDOS_CALL_LOG", "MSDOS_FAIL_CALL", "MSDOS_FAIL_ERROR"})
        unsetenv(name);

    EXPECT_FALSE(block.carry);
    EXPECT_FALSE(first.carry);
    EXPECT_TRUE(failed.carry);
    EXPECT_EQ(failed.ax, 0x001F);
    EXPECT_EQ(sectors.bytes[0], 0x5A);
    EXPECT_EQ(read_bytes(log), "1 73 02\n2 73 05\n3 73 05\n");
}

} // namespace
