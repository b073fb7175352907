// DEC Rainbow RX50 diskettes: no parameter block, MS-DOS's fixed layout, and an image file in
// physical or logical sector order. What the volume writes lands where the Rainbow reads it,
// and mtools and fsck.fat accept the result once a parameter block is put back in a copy.
#include <functional>

#include "fat_fixture.h"
#include "rainbow_image.h"
#include "same_bytes.h"

namespace {

constexpr uint8_t read_write_mode = 2;
constexpr uint32_t root_sector = 26;
constexpr uint32_t data_sector = 32; // cluster 2

const image_kind rainbow_layout{"rainbow", 400, "-S 512 -s 1 -R 20 -f 2 -r 96 -F 12 -M 0xFA", 0};

const std::string& io_sys_bytes() {
    static const std::string bytes = random_bytes(20000, 21);
    return bytes;
}

std::vector<rainbow_file> system_disk() {
    return {
        {"IO.SYS", io_sys_bytes(), 0x07},
        {"MSDOS.SYS", random_bytes(7000, 22), 0x07},
        {"COMMAND.COM", random_bytes(15000, 23), 0x20},
        {"TMP\\", "", 0},
    };
}

class rainbow_test : public testing::TestWithParam<rx50_order> {
  protected:
    // `readable` is a scratch image that the tools read: the Rainbow image lies beside it, and
    // readable_copy() puts the Rainbow image's bytes in it with a parameter block.
    void make(const std::vector<rainbow_file>& files, uint8_t media = 0xFA) {
        media_ = media;
        make_rainbow_image(path(), files, GetParam(), media);
        at_start = read_bytes(path());
    }
    std::string path() const { return readable.folder() + "/rainbow.img"; }
    void mount() {
        std::string reason;
        volume = mount_image(path(), reason);
        ASSERT_NE(volume, nullptr) << reason;
    }
    void unmount() { volume.reset(); }
    void readable_copy() {
        write_bytes(readable.path(), ::readable_copy(read_bytes(path()), GetParam(), media_));
    }
    // The loader tracks as they were made, the size as it was, every FAT copy equal and
    // fsck.fat content.
    void expect_image_sound() {
        std::string now = read_bytes(path());
        EXPECT_EQ(now.size(), rx50_bytes);
        EXPECT_SAME_BYTES(now.substr(0, rx50_loader_sectors * rx50_sector_size),
                          rainbow_loader_tracks())
            << "loader tracks changed";
        readable_copy();
        EXPECT_SAME_BYTES(readable.fat_copy(1), readable.fat_copy(0));
        EXPECT_EQ(static_cast<uint8_t>(readable.fat_copy(0)[0]), media_);
        EXPECT_EQ(readable.fsck_report(), "");
    }

    scratch_image readable{rainbow_layout};
    std::unique_ptr<fat::volume> volume;
    std::string at_start;

  private:
    uint8_t media_ = 0xFA;
};

TEST_P(rainbow_test, a_system_disk_mounts_and_reads) {
    make(system_disk());
    mount();
    std::unique_ptr<fat::file> file;
    ASSERT_EQ(volume->open(dos_path_of("IO.SYS"), 0, file), dos_ok);
    EXPECT_SAME_BYTES(read_all(*file), io_sys_bytes());
    EXPECT_EQ(file->close(), dos_ok);

    std::vector<std::string> listing;
    fat::search state;
    found_file found;
    for (dos_error e = volume->find_first(dos_path_of("*.*"), 0x16, state, found); e == dos_ok;
         e = volume->find_next(state, found))
        listing.push_back(found.name + " " + std::to_string(found.attributes));
    EXPECT_EQ(listing,
              (std::vector<std::string>{"IO.SYS 7", "MSDOS.SYS 7", "COMMAND.COM 32", "TMP 16"}));
    // 768 data clusters of one sector: the three files and the folder's cluster are in use.
    readable_copy();
    EXPECT_EQ(readable.cluster_size(), 512u);
    EXPECT_EQ(readable.free_clusters(), 768u - 40 - 14 - 30 - 1);
    unmount();
    EXPECT_SAME_BYTES(read_bytes(path()), at_start);
}

// A patch of IO.SYS stays in its clusters, at the place of the file that the Rainbow reads as
// that byte of the file; nothing else changes but IO.SYS's entry.
TEST_P(rainbow_test, rewriting_two_bytes_of_io_sys_changes_them_in_place) {
    make(system_disk());
    readable_copy();
    ASSERT_EQ(readable.clusters("::/IO.SYS"), "<2-41>");
    mount();
    fat::dos_path io_sys = dos_path_of("IO.SYS");
    ASSERT_EQ(volume->set_attributes(io_sys, 0), dos_ok);
    std::unique_ptr<fat::file> file;
    ASSERT_EQ(volume->open(io_sys, read_write_mode, file), dos_ok);
    std::string patched = io_sys_bytes();
    patched[5000] = static_cast<char>(~patched[5000]);
    patched[5001] = static_cast<char>(~patched[5001]);
    file->seek(5000);
    write_all(*file, patched.substr(5000, 2));
    EXPECT_EQ(file->close(), dos_ok);
    ASSERT_EQ(volume->set_attributes(io_sys, 0x07), dos_ok);
    unmount();

    // Byte 5000 is byte 392 of the file's tenth sector, logical sector 41: the fifth sector of
    // track 4 by ID order in a physical image, whose sector with ID 3 it is.
    uint64_t at = rx50_offset(GetParam(), data_sector + 9) + 392;
    EXPECT_EQ(at, GetParam() == rx50_order::physical ? 42u * 512 + 392 : 41u * 512 + 392);
    uint64_t entry = rx50_offset(GetParam(), root_sector);
    std::string now = read_bytes(path());
    ASSERT_EQ(now.size(), at_start.size());
    EXPECT_NE(now[at], at_start[at]);
    EXPECT_NE(now[at + 1], at_start[at + 1]);
    for (uint64_t i = 0; i < now.size(); ++i) {
        bool may_change = i == at || i == at + 1 || (i >= entry && i < entry + 32);
        if (!may_change && now[i] != at_start[i]) {
            ADD_FAILURE() << "byte " << i << " changed";
            break;
        }
    }
    expect_image_sound();
    EXPECT_SAME_BYTES(readable.contents("::/IO.SYS"), patched);
    EXPECT_EQ(readable.clusters("::/IO.SYS"), "<2-41>");
    EXPECT_EQ(readable.attributes("::/IO.SYS"), "SHR");
}

TEST_P(rainbow_test, files_are_made_grown_and_removed_in_a_folder) {
    make(system_disk());
    mount();
    readable_copy();
    uint32_t free_at_start = readable.free_clusters();
    std::string text = random_bytes(3000, 24);
    std::unique_ptr<fat::file> file;
    ASSERT_EQ(volume->create(dos_path_of("TMP/NEW.TXT"), 0, file), dos_ok);
    write_all(*file, text.substr(0, 2000));
    EXPECT_EQ(file->close(), dos_ok);
    ASSERT_EQ(volume->open(dos_path_of("TMP/NEW.TXT"), read_write_mode, file), dos_ok);
    file->seek(2000);
    write_all(*file, text.substr(2000));
    EXPECT_EQ(file->close(), dos_ok);
    ASSERT_EQ(volume->create(dos_path_of("TMP/GONE.TMP"), 0, file), dos_ok);
    write_all(*file, random_bytes(1500, 25));
    EXPECT_EQ(file->close(), dos_ok);
    file.reset();
    ASSERT_EQ(volume->remove(dos_path_of("TMP/GONE.TMP")), dos_ok);
    readable_copy();
    EXPECT_EQ(readable.free_clusters(), free_at_start - 6);
    unmount();

    expect_image_sound();
    EXPECT_SAME_BYTES(readable.contents("::/TMP/NEW.TXT"), text);
    EXPECT_EQ(readable.attributes("::/TMP/NEW.TXT"), "A");
    EXPECT_EQ(readable.mtools("mdir", "-b ::/TMP").output, "::/TMP/NEW.TXT\n");
    EXPECT_SAME_BYTES(readable.contents("::/IO.SYS"), io_sys_bytes());
    EXPECT_EQ(readable.clusters("::/IO.SYS"), "<2-41>");
}

// Tools that make a Rainbow image readable elsewhere write a parameter block into its first
// sector, which an image turned back into physical order keeps: the block tells nothing of
// the order, and the FATs do.
TEST_P(rainbow_test, a_disk_with_a_parameter_block_is_read_in_the_order_its_fats_tell) {
    make(system_disk());
    write_bytes(path(), with_parameter_block(at_start));
    at_start = read_bytes(path());
    mount();
    std::unique_ptr<fat::file> file;
    ASSERT_EQ(volume->open(dos_path_of("IO.SYS"), 0, file), dos_ok);
    EXPECT_SAME_BYTES(read_all(*file), io_sys_bytes());
    ASSERT_EQ(volume->create(dos_path_of("TMP/NEW.TXT"), 0, file), dos_ok);
    write_all(*file, "written\r\n");
    EXPECT_EQ(file->close(), dos_ok);
    ASSERT_EQ(volume->create(dos_path_of("GONE.TMP"), 0, file), dos_ok);
    EXPECT_EQ(file->close(), dos_ok);
    file.reset();
    ASSERT_EQ(volume->remove(dos_path_of("GONE.TMP")), dos_ok);
    unmount();
    std::string now = read_bytes(path());
    EXPECT_SAME_BYTES(now.substr(0, rx50_loader_sectors * rx50_sector_size),
                      at_start.substr(0, rx50_loader_sectors * rx50_sector_size));
    readable_copy();
    EXPECT_EQ(readable.fsck_report(), "");
    EXPECT_EQ(readable.contents("::/TMP/NEW.TXT"), "written\r\n");
    EXPECT_SAME_BYTES(readable.contents("::/IO.SYS"), io_sys_bytes());
}

// Copies that differ (an interrupted write) where the second's first sector still tells the
// order: the first copy is the FAT, as MS-DOS reads it.
TEST_P(rainbow_test, fat_copies_that_differ_are_read_by_the_first) {
    make(system_disk());
    std::string changed = at_start;
    changed[rx50_offset(GetParam(), 24) + 100] ^= 0x5A;
    write_bytes(path(), changed);
    mount();
    std::unique_ptr<fat::file> file;
    ASSERT_EQ(volume->open(dos_path_of("IO.SYS"), 0, file), dos_ok);
    EXPECT_SAME_BYTES(read_all(*file), io_sys_bytes());
}

TEST_P(rainbow_test, a_disk_with_media_byte_FC_is_written_with_it) {
    make({{"IO.SYS", io_sys_bytes(), 0x07}, {"TMP\\", "", 0}}, 0xFC);
    mount();
    std::unique_ptr<fat::file> file;
    ASSERT_EQ(volume->create(dos_path_of("TMP/A.TXT"), 0, file), dos_ok);
    write_all(*file, "written\r\n");
    EXPECT_EQ(file->close(), dos_ok);
    unmount();
    expect_image_sound();
    EXPECT_EQ(readable.contents("::/TMP/A.TXT"), "written\r\n");
}

INSTANTIATE_TEST_SUITE_P(orders, rainbow_test,
                         testing::Values(rx50_order::physical, rx50_order::logical),
                         [](const testing::TestParamInfo<rx50_order>& info) {
                             return std::string(name_of(info.param));
                         });

std::string with_sectors(std::string image, uint32_t first, uint32_t count,
                         const std::string& sector) {
    for (uint32_t s = first; s < first + count; ++s)
        image.replace(uint64_t{s} * rx50_sector_size, rx50_sector_size, sector);
    return image;
}

struct refused_case {
    const char* name;
    rx50_order order;
    std::function<std::string(const std::string&)> change; // of the image as made
    const char* reason;                                    // a part of the reason given
};

const char* const no_fat = "no MS-DOS FAT where a DEC Rainbow diskette keeps one";

const refused_case refused_images[] = {
    {"cpm_disk", rx50_order::physical,
     // CP/M fills a fresh directory, and a newly formatted disk, with E5h.
     [](const std::string& made) {
         return made.substr(0, rx50_loader_sectors * rx50_sector_size) +
                std::string(rx50_bytes - rx50_loader_sectors * rx50_sector_size, '\xE5');
     },
     no_fat},
    {"other_system", rx50_order::logical,
     [](const std::string& made) {
         return made.substr(0, rx50_loader_sectors * rx50_sector_size) +
                random_bytes(rx50_bytes - rx50_loader_sectors * rx50_sector_size, 26);
     },
     no_fat},
    {"all_FFh", rx50_order::physical,
     [](const std::string&) { return std::string(rx50_bytes, '\xFF'); }, no_fat},
    {"media_byte_F9", rx50_order::physical,
     [](const std::string& made) {
         std::string changed = made;
         for (uint32_t copy = 0; copy < 2; ++copy)
             changed[rx50_offset(rx50_order::physical, 20 + 3 * copy)] = '\xF9';
         return changed;
     },
     no_fat},
    // The second copy's first sector no longer begins like a FAT, in either order.
    {"second_fat_copy_damaged", rx50_order::logical,
     [](const std::string& made) {
         std::string changed = made;
         changed[23 * rx50_sector_size] = '\x12';
         return changed;
     },
     "the FAT copies of the DEC Rainbow diskette image differ, and its sector order cannot be "
     "told from them"},
    // The FATs and the first root sectors alike: both copies read the same in either order.
    {"ambiguous_order", rx50_order::logical,
     [](const std::string& made) {
         return with_sectors(made, 21, 8, made.substr(20 * rx50_sector_size, rx50_sector_size));
     },
     "the sector order of the DEC Rainbow diskette image cannot be told"},
    {"ambiguous_order_with_a_parameter_block", rx50_order::logical,
     [](const std::string& made) {
         return with_parameter_block(
             with_sectors(made, 21, 8, made.substr(20 * rx50_sector_size, rx50_sector_size)));
     },
     "the sector order of the DEC Rainbow diskette image cannot be told"},
    {"parameter_block_but_no_fat", rx50_order::physical,
     [](const std::string& made) {
         return with_parameter_block(
             made.substr(0, rx50_loader_sectors * rx50_sector_size) +
             std::string(rx50_bytes - rx50_loader_sectors * rx50_sector_size, '\xE5'));
     },
     "no FAT volume: the parameter block states a DEC Rainbow diskette, and no MS-DOS FAT"},
    {"a_sector_more", rx50_order::logical,
     [](const std::string& made) { return made + std::string(rx50_sector_size, '\0'); },
     "a DEC Rainbow diskette image has 409600 bytes, not 410112"},
    {"a_sector_short", rx50_order::physical,
     [](const std::string& made) { return made.substr(0, rx50_bytes - rx50_sector_size); },
     "a DEC Rainbow diskette image has 409600 bytes, not 409088"},
};

TEST(rainbow_mount, an_image_that_is_no_usable_rainbow_disk_is_refused_untouched) {
    scratch_image scratch(rainbow_layout);
    std::string path = scratch.folder() + "/rainbow.img";
    for (const refused_case& c : refused_images) {
        make_rainbow_image(path, {{"IO.SYS", io_sys_bytes(), 0x07}}, c.order);
        write_bytes(path, c.change(read_bytes(path)));
        std::string before = read_bytes(path);
        std::string reason;
        EXPECT_EQ(mount_image(path, reason), nullptr) << c.name;
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.name << ": " << reason;
        EXPECT_EQ(reason.find('\n'), std::string::npos) << c.name;
        EXPECT_SAME_BYTES(read_bytes(path), before) << c.name;
    }
}

// A parameter block at the start makes a 400 KB file a PC volume, whatever lies where a
// Rainbow keeps its FAT.
TEST(rainbow_mount, a_400K_image_with_a_parameter_block_is_a_pc_volume) {
    scratch_image image({"pc_400K", 400, "-F 12", 0});
    ASSERT_EQ(size_of_file(image.path()), rx50_bytes);
    image.put("::/README.TXT", "a PC disk\r\n");
    std::string reason;
    auto volume = mount_image(image.path(), reason);
    ASSERT_NE(volume, nullptr) << reason;
    std::unique_ptr<fat::file> file;
    ASSERT_EQ(volume->open(dos_path_of("README.TXT"), 0, file), dos_ok);
    EXPECT_EQ(read_all(*file), "a PC disk\r\n");
}

} // namespace
