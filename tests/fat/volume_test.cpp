// Files on every kind of image: what mtools wrote reads back, and what we write mtools and
// fsck.fat accept.
#include <sys/stat.h>
#include <unistd.h>

#include "fat_fixture.h"
#include "same_bytes.h"

namespace {

constexpr uint8_t read_mode = 0;
constexpr uint8_t read_write_mode = 2;

TEST_P(fat_volume_test, reads_what_mtools_wrote) {
    std::string data = random_bytes(70000, 1);
    ASSERT_EQ(image->mtools("mmd", "::/TMP").status, 0);
    image->put("::/TMP/DATA.BIN", data);
    mount();
    std::unique_ptr<fat::file> file;
    ASSERT_EQ(volume->open(dos_path_of("TMP/DATA.BIN"), read_mode, file), dos_ok);
    EXPECT_EQ(file->size(), data.size());
    EXPECT_SAME_BYTES(read_all(*file), data);
    // From an odd position, in pieces that cross sector and cluster edges.
    file->seek(777);
    std::string pieces;
    for (;;) {
        char buffer[1000];
        size_t done = 0;
        ASSERT_EQ(file->read(reinterpret_cast<uint8_t*>(buffer), sizeof buffer, done), dos_ok);
        if (done == 0)
            break;
        pieces.append(buffer, done);
    }
    EXPECT_SAME_BYTES(pieces, data.substr(777));
    EXPECT_EQ(file->close(), dos_ok);
}

TEST_P(fat_volume_test, a_created_file_reads_back_through_mtools) {
    ASSERT_EQ(image->mtools("mmd", "::/TMP").status, 0);
    mount();
    std::string data = "hello\r\n" + random_bytes(5000, 2);
    std::unique_ptr<fat::file> file;
    ASSERT_EQ(volume->create(dos_path_of("TMP/NEW.TXT"), 0, file), dos_ok);
    write_all(*file, data);
    EXPECT_EQ(file->close(), dos_ok);
    unmount();
    EXPECT_SAME_BYTES(image->contents("::/TMP/NEW.TXT"), data);
    EXPECT_EQ(image->attributes("::/TMP/NEW.TXT"), "A");
    std::string listing = image->mtools("mdir", "::/TMP").output;
    EXPECT_NE(listing.find("NEW      TXT      5007 2001-02-03   4:05"), std::string::npos)
        << listing;
    expect_image_sound();
}

// IO.SYS must stay where the boot sector finds it.
TEST_P(fat_volume_test, rewriting_in_place_keeps_the_clusters) {
    std::string data = random_bytes(20000, 3);
    image->put("::/IO.SYS", data);
    ASSERT_EQ(image->mtools("mattrib", "+r +s +h ::/IO.SYS").status, 0);
    std::string clusters = image->clusters("::/IO.SYS");
    mount();
    fat::dos_path io_sys = dos_path_of("IO.SYS");
    ASSERT_EQ(volume->set_attributes(io_sys, 0), dos_ok);
    std::unique_ptr<fat::file> file;
    ASSERT_EQ(volume->open(io_sys, read_write_mode, file), dos_ok);
    std::string patch = random_bytes(3000, 4);
    file->seek(5001);
    write_all(*file, patch);
    EXPECT_EQ(file->close(), dos_ok);
    ASSERT_EQ(volume->set_attributes(io_sys, 0x07), dos_ok);
    unmount();
    data.replace(5001, patch.size(), patch);
    EXPECT_SAME_BYTES(image->contents("::/IO.SYS"), data);
    EXPECT_EQ(image->clusters("::/IO.SYS"), clusters);
    EXPECT_EQ(image->attributes("::/IO.SYS"), "SHR");
    expect_image_sound();
}

TEST_P(fat_volume_test, removing_a_file_frees_its_clusters) {
    image->put("::/GONE.BIN", random_bytes(9000, 5));
    image->put("::/KEPT.BIN", random_bytes(100, 6));
    mount();
    uint32_t free_before = image->free_clusters();
    ASSERT_EQ(volume->remove(dos_path_of("GONE.BIN")), dos_ok);
    uint32_t cluster = image->cluster_size();
    EXPECT_EQ(image->free_clusters(), free_before + (9000 + cluster - 1) / cluster);
    EXPECT_EQ(volume->remove(dos_path_of("GONE.BIN")), dos_file_not_found);
    unmount();
    EXPECT_NE(image->mtools("mdir", "-a ::/GONE.BIN").status, 0);
    expect_image_sound();
}

// mcopy keeps a lower-case name as an upper-case entry with the case flags of byte 0Ch; a file
// created where that one was deleted owns none of the dead entry's bytes.
TEST_P(fat_volume_test, a_file_created_in_a_deleted_entry_takes_none_of_its_bytes) {
    image->put("::/zorf0000.002", "temp");
    mount();
    ASSERT_EQ(volume->remove(dos_path_of("ZORF0000.002")), dos_ok);
    std::unique_ptr<fat::file> file;
    ASSERT_EQ(volume->create(dos_path_of("A.TXT"), 0, file), dos_ok);
    write_all(*file, "text");
    EXPECT_EQ(file->close(), dos_ok);
    unmount();
    EXPECT_EQ(image->mtools("mdir", "-b ::/").output, "::/A.TXT\n");
    expect_image_sound();
}

TEST_P(fat_volume_test, creating_over_a_file_empties_it) {
    image->put("::/OLD.TXT", random_bytes(10000, 7));
    mount();
    std::unique_ptr<fat::file> file;
    ASSERT_EQ(volume->create(dos_path_of("OLD.TXT"), 0, file), dos_ok);
    EXPECT_EQ(file->size(), 0u);
    write_all(*file, "new");
    EXPECT_EQ(file->close(), dos_ok);
    unmount();
    EXPECT_EQ(image->contents("::/OLD.TXT"), "new");
    expect_image_sound();
}

// Writing no bytes makes the position the end; writing past the end leaves zeros between.
TEST_P(fat_volume_test, a_write_sets_the_end_where_it_stops) {
    mount();
    std::string data = random_bytes(6000, 8);
    std::unique_ptr<fat::file> file;
    ASSERT_EQ(volume->create(dos_path_of("CUT.BIN"), 0, file), dos_ok);
    write_all(*file, data);
    file->seek(100);
    write_all(*file, "");
    EXPECT_EQ(file->size(), 100u);
    file->seek(3000);
    write_all(*file, "x");
    EXPECT_EQ(file->close(), dos_ok);
    unmount();
    EXPECT_SAME_BYTES(image->contents("::/CUT.BIN"),
                      data.substr(0, 100) + std::string(2900, '\0') + "x");
    expect_image_sound();
}

// Copies that an interrupted run left unequal: the next change writes every copy again from the
// first, as fsck.fat -a settles them.
TEST_P(fat_volume_test, the_next_change_makes_unequal_fat_copies_equal) {
    uint32_t last_of_second_copy = image->reserved_sectors() + 2 * image->fat_sectors() - 1;
    image->patch(uint64_t{last_of_second_copy} * image->sector_size(), "\x01\x02\x03");
    mount();
    std::unique_ptr<fat::file> file;
    ASSERT_EQ(volume->create(dos_path_of("NEW.TXT"), 0, file), dos_ok);
    write_all(*file, "new");
    EXPECT_EQ(file->close(), dos_ok);
    unmount();
    expect_image_sound();
}

// Until a file written now gets another modification time than the image's last write: the
// host tells another program's write by the times it leaves, which a host's file clock may keep
// the same for some milliseconds.
void wait_for_the_file_clock(const scratch_image& image) {
    struct stat made;
    ASSERT_EQ(stat(image.path().c_str(), &made), 0);
    std::string probe = image.folder() + "/clock";
    for (int i = 0; i < 1000; ++i) {
        write_bytes(probe, "tick");
        struct stat now;
        ASSERT_EQ(stat(probe.c_str(), &now), 0);
        if (now.st_mtim.tv_sec != made.st_mtim.tv_sec ||
            now.st_mtim.tv_nsec != made.st_mtim.tv_nsec)
            return;
        usleep(1000);
    }
}

// mtools takes no lock: a file open here whose entry and clusters another program gave to
// another file meanwhile fails its next call, rather than read or write that file's bytes; a
// file that the change left alone goes on.
TEST_P(fat_volume_test, an_open_file_whose_chain_another_program_changed_fails) {
    image->put("::/A.BIN", random_bytes(3000, 10));
    image->put("::/KEPT.BIN", random_bytes(100, 11));
    mount();
    std::unique_ptr<fat::file> a, kept;
    ASSERT_EQ(volume->open(dos_path_of("A.BIN"), read_write_mode, a), dos_ok);
    ASSERT_EQ(volume->open(dos_path_of("KEPT.BIN"), read_mode, kept), dos_ok);
    wait_for_the_file_clock(*image);
    ASSERT_EQ(image->mtools("mdel", "::/A.BIN").status, 0);
    image->put("::/B.BIN", random_bytes(9000, 12));
    char byte = 0;
    size_t done = 0;
    EXPECT_EQ(a->read(reinterpret_cast<uint8_t*>(&byte), 1, done), dos_general_failure);
    EXPECT_EQ(a->write(reinterpret_cast<const uint8_t*>(&byte), 1, done), dos_general_failure);
    EXPECT_EQ(a->close(), dos_general_failure);
    EXPECT_EQ(read_all(*kept).size(), 100u);
    EXPECT_EQ(kept->close(), dos_ok);
    // What the volume allocates now is what the other program left free.
    std::unique_ptr<fat::file> c;
    ASSERT_EQ(volume->create(dos_path_of("C.BIN"), 0, c), dos_ok);
    write_all(*c, random_bytes(5000, 13));
    EXPECT_EQ(c->close(), dos_ok);
    unmount();
    expect_image_sound();
}

TEST_P(fat_volume_test, a_full_subdirectory_grows_by_a_cluster) {
    ASSERT_EQ(image->mtools("mmd", "::/TMP").status, 0);
    mount();
    // More entries than a cluster of 2 KB holds.
    for (int i = 0; i < 70; ++i) {
        std::unique_ptr<fat::file> file;
        std::string name = "F" + std::to_string(i) + ".TXT";
        ASSERT_EQ(volume->create({"TMP", name}, 0, file), dos_ok) << name;
        write_all(*file, name);
        ASSERT_EQ(file->close(), dos_ok);
    }
    unmount();
    EXPECT_EQ(image->contents("::/TMP/F69.TXT"), "F69.TXT");
    EXPECT_EQ(image->contents("::/TMP/F0.TXT"), "F0.TXT");
    expect_image_sound();
}

// The root is an area of its own size, stated in the boot sector: once each of its entries is
// taken, a new file is refused and no cluster is taken to grow it; a slot freed takes one.
TEST_P(fat_volume_test, a_full_root_takes_no_new_entry) {
    if (image->is_fat32())
        GTEST_SKIP() << "a FAT32 root is a chain, which grows as a subdirectory does";
    std::string stated = read_bytes(image->path(), image->volume_offset() + 17, 2);
    uint32_t entries = static_cast<uint8_t>(stated[0]) | static_cast<uint8_t>(stated[1]) << 8;
    uint32_t free_before = image->free_clusters();
    mount();
    std::unique_ptr<fat::file> file;
    for (uint32_t i = 0; i < entries; ++i)
        ASSERT_EQ(volume->create({"F" + std::to_string(i)}, 0, file), dos_ok) << i;
    EXPECT_EQ(volume->create({"ONE.MOR"}, 0, file), dos_access_denied);
    fat::search state;
    found_file found;
    uint32_t seen = 0;
    for (dos_error e = volume->find_first({"*.*"}, 0, state, found); e == dos_ok;
         e = volume->find_next(state, found))
        ++seen;
    EXPECT_EQ(seen, entries);
    EXPECT_EQ(found.name, "F" + std::to_string(entries - 1));
    ASSERT_EQ(volume->remove({"F0"}), dos_ok);
    ASSERT_EQ(volume->create({"ONE.MOR"}, 0, file), dos_ok);
    file.reset();
    unmount();
    EXPECT_EQ(image->free_clusters(), free_before);
    std::string listing = image->mtools("mdir", "-b ::/").output;
    EXPECT_EQ(listing.find("::/ONE.MOR"), 0u) << listing;
    expect_image_sound();
}

INSTANTIATE_TEST_SUITE_P(kinds, fat_volume_test, testing::ValuesIn(image_kinds),
                         [](const testing::TestParamInfo<image_kind>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
