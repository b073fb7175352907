// The host's services on a disk image drive: drive A is a 360 KB diskette image made with
// mkfs.fat and filled with mtools, and what the services leave is read back with mtools and
// judged by fsck.fat.
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "data_segment.h"
#include "fat_image.h"
#include "host/drives/drive.h"
#include "host/handles.h"
#include "host/host_dos.h"
#include "host_fixture.h"
#include "same_bytes.h"

namespace {

// Long enough for the last field the tests read: the name starts at 0x1E (30) and takes at most 8
// + 1 + 3 characters and a terminating zero, 13 bytes, which makes 43.
DOS_DATA dos_buffer<43> transfer_area;
DOS_DATA dos_buffer<64> directory;

// An index into a table from fat_image.h, so it depends on that table's order. The test that reads
// in pieces takes the cluster size of this kind, 1024 bytes, as given.
const image_kind& diskette_360K = image_kinds[1];

class image_drive_test : public host_dos_test {
  protected:
    void SetUp() override {
        host_dos_test::SetUp();
        // Each test gets an image of its own, filled with mtools while no drive has it mounted.
        // The contents given here are the expected values further down: "a in tmp" is the size 8
        // and "hidden" the size 6 that find first must report.
        image = std::make_unique<scratch_image>(diskette_360K);
        image->mtools("mmd", "::/TMP");
        image->put("::/FILE.TXT", "file");
        image->put("::/TMP/A.TXT", "a in tmp");
        image->put("::/RO.TXT", "kept");
        image->mtools("mattrib", "+r ::/RO.TXT");
        image->put("::/HIDDEN.SYS", "hidden");
        image->mtools("mattrib", "+h +s ::/HIDDEN.SYS");
        // Taken after the last of the setting up, so that a difference found later comes from the
        // test and not from filling the image.
        size_at_start = size_of_file(image->path());
        reserved_at_start = image->reserved_bytes();
        mount();
        // Drive numbers count from 0 for A here, so a name without a letter, such as FILE.TXT, is
        // looked up on the image.
        settings().current_drive = 0;
    }

    // Apart from SetUp because two tests drop the drive, change the image file beneath it and then
    // mount it again.
    void mount() { mount_image(0, image->path()); }

    // Every handle closed, as at the end of a program, and the image judged: clean, the same
    // size, the boot sector and the reserved sectors as they were.
    void expect_image_sound() {
        // This has to come before fsck.fat runs: a file written through a handle that is still
        // open gets its size in its entry only at close.
        reset_handles();
        EXPECT_EQ(image->fsck_report(), "");
        EXPECT_EQ(size_of_file(image->path()), size_at_start);
        EXPECT_SAME_BYTES(image->reserved_bytes(), reserved_at_start);
    }

    std::unique_ptr<scratch_image> image;
    uint64_t size_at_start = 0;
    std::string reserved_at_start;
};

// drive_contract_test.cpp has the names and refusals that an image drive answers as a folder
// drive does.
TEST_F(image_drive_test, devices_are_devices_on_an_image_too_and_no_entries_of_it) {
    dos_result null = dos_open(dos_name("A:\\TMP\\NUL.TXT"), open_mode::read_write);
    ASSERT_TRUE(null.ok()) << null.error;
    EXPECT_EQ(dos_get_device_info(null.value).value & device_info_character_device,
              device_info_character_device);
    // The bytes must be accepted and go nowhere: the listing that follows may show no NUL in the
    // folder named, and the image must still be sound.
    write_or_fail(null.value, "gone");
    EXPECT_EQ(image->mtools("mdir", "-a -b ::/TMP").output.find("NUL"), std::string::npos);
    expect_image_sound();
}

TEST_F(image_drive_test, a_written_file_gets_its_size_date_time_and_archive_bit_at_close) {
    dos_result made = dos_create(dos_name("a:\\tmp\\new.txt"), 0);
    ASSERT_TRUE(made.ok()) << made.error;
    // Two writes through one handle, 7 and 5 bytes, so the size at close has to be their sum, 12,
    // and not the length of the last one.
    write_or_fail(made.value, "hello, ");
    write_or_fail(made.value, "image");
    EXPECT_EQ(dos_get_device_info(made.value).value, 0); // drive A, a file
    EXPECT_TRUE(dos_close(made.value).ok());
    EXPECT_EQ(image->contents("::/TMP/NEW.TXT"), "hello, image");
    EXPECT_EQ(image->attributes("::/TMP/NEW.TXT"), "A");

    // Rewritten in place: the same clusters, a new stamp from 5701h kept at close.
    std::string clusters = image->clusters("::/FILE.TXT");
    // The file was copied in with its archive bit set. It is taken off here, so that the A found
    // after the close can only come from the write.
    image->mtools("mattrib", "-a ::/FILE.TXT");
    uint16_t handle = open_or_fail("FILE.TXT", open_mode::read_write);
    write_or_fail(handle, "FI");
    // CX holds the time as hours << 11, minutes << 5 and seconds halved, here 04:05:06; DX holds
    // the date as years since 1980 << 9, month << 5 and day. The stamp is set after the write, so
    // the close must not put the current time over it.
    dos_registers set = dos_request(0x5701, handle, 4 << 11 | 5 << 5 | 3, 21 << 9 | 2 << 5 | 3);
    EXPECT_FALSE(set.carry);
    EXPECT_TRUE(dos_close(handle).ok());
    EXPECT_EQ(image->contents("::/FILE.TXT"), "FIle");
    EXPECT_EQ(image->attributes("::/FILE.TXT"), "A");
    EXPECT_EQ(image->clusters("::/FILE.TXT"), clusters);
    // Opened anew, so that the stamp is the one kept on the drive and not one that the closed
    // handle remembered.
    handle = open_or_fail("FILE.TXT", open_mode::read);
    dos_file_time stamp{};
    ASSERT_TRUE(dos_get_file_time(handle, stamp).ok());
    EXPECT_EQ(stamp.time, 4 << 11 | 5 << 5 | 3);
    EXPECT_EQ(stamp.date, 21 << 9 | 2 << 5 | 3);
    expect_image_sound();
}

// A plus is a character of names, as on a folder drive and in DOSBox; fsck.fat and mtools
// take the entry as it is.
TEST_F(image_drive_test, a_name_may_hold_a_plus) {
    dos_result made = dos_create(dos_name("A+B.TXT"), 0);
    ASSERT_TRUE(made.ok()) << made.error;
    write_or_fail(made.value, "plus");
    EXPECT_TRUE(dos_close(made.value).ok());
    EXPECT_EQ(image->contents("::/A+B.TXT"), "plus");
    expect_image_sound();
}

TEST_F(image_drive_test, files_left_open_are_written_out_when_the_handles_are_closed) {
    dos_result made = dos_create(dos_name("LEFT.TXT"), 0);
    ASSERT_TRUE(made.ok()) << made.error;
    write_or_fail(made.value, "left open");
    // Called here, before the contents are read, because expect_image_sound closes the handles
    // itself and would come too late for that check.
    close_all_handles();
    EXPECT_EQ(image->contents("::/LEFT.TXT"), "left open");
    expect_image_sound();
}

TEST_F(image_drive_test, seek_read_and_truncate_through_a_handle) {
    uint16_t handle = open_or_fail("TMP\\A.TXT", open_mode::read_write);
    // 42h by method 2 with an offset of 0 moves to the end and so gives the size, 8 for "a in
    // tmp".
    dos_registers end = dos_request(0x4202, handle, 0, 0);
    EXPECT_FALSE(end.carry);
    EXPECT_EQ(end.ax, 8);
    // CX:DX is a signed offset, FFFFFFF0h or -16. From position 8 that would be -8, so the call
    // fails with the carry flag set.
    EXPECT_TRUE(dos_request(0x4201, handle, 0xFFFF, 0xFFF0).carry); // before the start
    ASSERT_TRUE(dos_seek(handle, 5).ok());
    EXPECT_EQ(dos_read_rest(handle), "tmp");
    ASSERT_TRUE(dos_seek(handle, 4).ok());
    write_or_fail(handle, ""); // the end is here now
    EXPECT_TRUE(dos_close(handle).ok());
    EXPECT_EQ(dos_close(handle).error, dos_invalid_handle);
    EXPECT_EQ(image->contents("::/TMP/A.TXT"), "a in");
    expect_image_sound();
}

// Two files written in turns, a cluster at a time, so that their clusters alternate, are read
// back in pieces of every size, while a third handle changes one of them: each read gives what
// the image holds then, whatever was read ahead of it.
TEST_F(image_drive_test, reads_in_pieces_give_what_the_image_holds_then) {
    const size_t cluster = 1024;
    std::string first, second;
    for (size_t i = 0; i < 24 * cluster; ++i) {
        // 7 and 26 have no common factor, so the letters repeat only after 26 bytes, and a cluster
        // is 39 periods and 10 bytes long: neighbouring clusters differ, and one read in place of
        // the next shows. The upper case of the other file shows a mix-up between the two.
        first += static_cast<char>('a' + i * 7 % 26);
        second += static_cast<char>('A' + i * 11 % 26);
    }
    dos_result a = dos_create(dos_name("FIRST.BIN"), 0);
    dos_result b = dos_create(dos_name("SECOND.BIN"), 0);
    ASSERT_TRUE(a.ok() && b.ok());
    for (size_t at = 0; at < first.size(); at += cluster) {
        write_or_fail(a.value, first.substr(at, cluster));
        write_or_fail(b.value, second.substr(at, cluster));
    }
    ASSERT_TRUE(dos_close(a.value).ok() && dos_close(b.value).ok());

    uint16_t reader = open_or_fail("FIRST.BIN", open_mode::read);
    uint16_t writer = open_or_fail("FIRST.BIN", open_mode::write);
    uint16_t others = open_or_fail("SECOND.BIN", open_mode::read);
    // The pieces begin on sector and cluster bounds and then leave them: 3000 bytes from 2048 end
    // at 5048, the next 100 cross the bound at 5120, and the last byte leaves both readers at
    // 5149.
    for (size_t count : {512, 512, 1024, 3000, 100, 1}) {
        dos_result got = dos_read(reader, dos_room(count));
        ASSERT_TRUE(got.ok());
        EXPECT_SAME_BYTES(room_text(got.value), first.substr(0, count)) << count << " bytes";
        // What was read is cut off the front, so index 0 of each string stays the next byte its
        // handle will read.
        first.erase(0, count);
        std::string theirs = second.substr(0, count);
        second.erase(0, count);
        got = dos_read(others, dos_room(count));
        ASSERT_TRUE(got.ok());
        EXPECT_SAME_BYTES(room_text(got.value), theirs) << count << " bytes of the other";
    }
    // `first` now holds what the reader has yet to read; the writer changes some of it.
    ASSERT_TRUE(dos_seek(writer, 5149 + 10).ok());
    // The writer stays open, so the reader must see the new bytes without a close between. They
    // lie 10 bytes past the reader's position, near enough to have been read ahead already.
    write_or_fail(writer, "changed");
    first.replace(10, 7, "changed");
    dos_result got = dos_read(reader, dos_room(2048));
    ASSERT_TRUE(got.ok());
    EXPECT_SAME_BYTES(room_text(got.value), first.substr(0, 2048));
    for (uint16_t handle : {reader, writer, others})
        EXPECT_TRUE(dos_close(handle).ok());
    expect_image_sound();
}

TEST_F(image_drive_test, attributes_set_are_the_entry_s_byte) {
    // 0x07 is read-only 1, hidden 2 and system 4. The archive bit is not among them, so the A that
    // the file had must go as well.
    ASSERT_TRUE(dos_set_attributes(dos_name("FILE.TXT"), 0x07).ok());
    EXPECT_EQ(image->attributes("::/FILE.TXT"), "SHR");
    EXPECT_EQ(dos_open(dos_name("FILE.TXT"), open_mode::write).error, dos_access_denied);
    ASSERT_TRUE(dos_set_attributes(dos_name("FILE.TXT"), 0x00).ok());
    EXPECT_EQ(image->attributes("::/FILE.TXT"), "");
    expect_image_sound();
}

TEST_F(image_drive_test, remove_deletes_the_entry_alone) {
    ASSERT_TRUE(dos_remove(dos_name("FILE.TXT")).ok());
    EXPECT_EQ(dos_open(dos_name("FILE.TXT"), open_mode::read).error, dos_file_not_found);
    EXPECT_EQ(dos_remove(dos_name("FILE.TXT")).error, dos_file_not_found);
    // The neighbour must still be listed. That the clusters of the removed file were freed is left
    // to fsck.fat, which reports clusters that no entry uses.
    EXPECT_NE(image->mtools("mdir", "-a -b ::/").output.find("RO.TXT"), std::string::npos);
    EXPECT_EQ(image->mtools("mdir", "-a -b ::/").output.find("FILE.TXT"), std::string::npos);
    expect_image_sound();
}

// Joins two bytes, the low one first: 08 00 gives 8. The casts to uint8_t matter where char is
// signed, as a byte of 80h or more would otherwise fill the high byte with ones.
uint16_t area_word(size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(transfer_area.bytes[at]) |
                                 static_cast<uint8_t>(transfer_area.bytes[at + 1]) << 8);
}

TEST_F(image_drive_test, find_first_fills_the_transfer_area_from_the_entry) {
    dos_set_transfer_address(span_of(transfer_area));
    // A filler that is neither zero nor a name, so that the zero high word of the size and the
    // zero that ends the name must have been written by the call.
    std::memset(transfer_area.bytes, 0x55, transfer_area.size);
    ASSERT_TRUE(dos_find_first(dos_name("a:\\tmp\\a.txt"), 0).ok());
    EXPECT_EQ(static_cast<uint8_t>(transfer_area.bytes[0x15]), 0x20);
    EXPECT_EQ(area_word(0x1A), 8);
    EXPECT_EQ(area_word(0x1C), 0);
    EXPECT_STREQ(transfer_area.bytes + 0x1E, "A.TXT");
    // Hidden 2 and system 4 are asked for, as the entry has both. The attribute byte then also
    // shows the archive bit: 0x20 + 0x06 = 0x26.
    ASSERT_TRUE(dos_find_first(dos_name("HIDDEN.SYS"), 0x06).ok());
    EXPECT_EQ(static_cast<uint8_t>(transfer_area.bytes[0x15]), 0x26);
    EXPECT_EQ(area_word(0x1A), 6);
    EXPECT_STREQ(transfer_area.bytes + 0x1E, "HIDDEN.SYS");
}

TEST_F(image_drive_test, twenty_handles_at_most_and_every_one_closed) {
    std::vector<uint16_t> handles;
    // Opens the same file until a call is refused, so the count comes from the handle table and
    // not from a number fixed here.
    for (;;) {
        dos_result opened = dos_open(dos_name("FILE.TXT"), open_mode::read);
        if (!opened.ok()) {
            EXPECT_EQ(opened.error, dos_too_many_open_files);
            break;
        }
        handles.push_back(opened.value);
    }
    EXPECT_EQ(handles.size(), handle_limit - 3u);
    for (uint16_t h : handles)
        EXPECT_TRUE(dos_close(h).ok());
    EXPECT_EQ(dos_read(handles[0], dos_room(1)).error, dos_invalid_handle);
    expect_image_sound();
}

TEST_F(image_drive_test, the_current_directory_of_an_image_drive_is_its_root) {
    // This call counts drives from 1 for A, unlike current_drive, which counts from 0.
    ASSERT_TRUE(dos_get_current_directory(1, directory).ok());
    EXPECT_STREQ(directory.bytes, "");
}

TEST_F(image_drive_test, damage_fails_only_the_call_that_meets_it) {
    // FILE.TXT's chain loops back on itself; the rest of the image is sound.
    std::string clusters = image->clusters("::/FILE.TXT");
    // The text has one character before the first number, which substr(1) skips; stoul then stops
    // at the first character that is no digit. The result is the file's first cluster.
    uint32_t cluster = static_cast<uint32_t>(std::stoul(clusters.substr(1)));
    // The handles and then the drive are let go before the file is edited beneath them, so that
    // nothing held in memory can hide the damage or be written over it.
    reset_handles();
    settings().drives[0].reset();
    image->set_fat_entry(cluster, cluster, 12);
    mount();
    std::string before = read_bytes(image->path());
    EXPECT_EQ(dos_open(dos_name("FILE.TXT"), open_mode::read).error, dos_general_failure);
    uint16_t handle = open_or_fail("TMP\\A.TXT", open_mode::read);
    EXPECT_EQ(dos_read_rest(handle), "a in tmp");
    // The image is compared with its damaged state and not passed to expect_image_sound, as
    // fsck.fat would report the loop that was put there on purpose.
    reset_handles();
    EXPECT_SAME_BYTES(read_bytes(image->path()), before);
}

TEST_F(image_drive_test, a_write_protected_image_refuses_every_change_with_5) {
    // Dropped first, so that mount opens the image file anew, under the permission it has by then.
    settings().drives[0].reset();
    if (!forbid_writing(image->path()))
        GTEST_SKIP() << "cannot make a file that this user may not write";
    mount();
    std::string before = read_bytes(image->path());
    uint16_t handle = open_or_fail("FILE.TXT", open_mode::read);
    EXPECT_EQ(dos_read_rest(handle), "file");
    // 0x21 is month 1, day 1 of the first year, a valid date, so the refusal is about the
    // protection and not the stamp. With the carry flag set, AX holds the error.
    EXPECT_EQ(dos_request(0x5701, handle, 0, 0x21).ax, dos_access_denied);
    EXPECT_TRUE(dos_close(handle).ok());
    EXPECT_EQ(dos_open(dos_name("FILE.TXT"), open_mode::read_write).error, dos_access_denied);
    EXPECT_EQ(dos_open(dos_name("FILE.TXT"), open_mode::write).error, dos_access_denied);
    // A file that exists and, below, one that does not: emptying the one and making an entry for
    // the other must both be refused.
    EXPECT_EQ(dos_create(dos_name("FILE.TXT"), 0).error, dos_access_denied);
    EXPECT_EQ(dos_create(dos_name("NEW.TXT"), 0).error, dos_access_denied);
    EXPECT_EQ(dos_remove(dos_name("FILE.TXT")).error, dos_access_denied);
    EXPECT_EQ(dos_set_attributes(dos_name("FILE.TXT"), 0x01).error, dos_access_denied);
    EXPECT_EQ(dos_get_attributes(dos_name("FILE.TXT")).value, 0x20);
    reset_handles();
    EXPECT_SAME_BYTES(read_bytes(image->path()), before);
}

} // namespace
