// Functions 3Ch to 42h: create, open, close, read, write, delete and seek, on a folder drive.
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <sys/stat.h>
#include <vector>

#include "host/host_dos.h"
#include "host_fixture.h"

namespace fs = std::filesystem;

namespace {

// Both files stand at the root of C, which is the current drive, so the tests can name them
// without a drive letter. FILE.TXT may be written, while HOSTRO.TXT has host mode 0444.
class file_services : public host_dos_test {
  protected:
    void SetUp() override {
        // The base makes the scratch folder first, because make_file builds its paths from it.
        host_dos_test::SetUp();
        make_file("C/FILE.TXT", "file");
        chmod(make_file("C/HOSTRO.TXT", "kept").c_str(), 0444);
    }
};

// A file that the host made read-only, without an attribute of MS-DOS, is read-only to it too;
// drive_contract_test.cpp has the refusals that every kind of drive gives.
TEST_F(file_services, a_file_the_host_made_read_only_is_read_only) {
    EXPECT_EQ(dos_open(dos_name("\\HOSTRO.TXT"), open_mode::write).error, dos_access_denied);
    EXPECT_EQ(dos_create(dos_name("\\HOSTRO.TXT"), 0).error, dos_access_denied);
    EXPECT_EQ(dos_remove(dos_name("\\HOSTRO.TXT")).error, dos_access_denied);
    // Read through the host, this shows that the refused create did not empty the file before it
    // gave its error.
    EXPECT_EQ(host_bytes(host("C/HOSTRO.TXT")), "kept");
}

// The request gives the name in lower case and the host file is in upper case, so the lookup must
// ignore case.
TEST_F(file_services, remove_deletes_the_file) {
    EXPECT_TRUE(dos_remove(dos_name("\\file.txt")).ok());
    EXPECT_FALSE(fs::exists(host("C/FILE.TXT")));
}

struct open_mode_case {
    uint8_t major_version;
    uint8_t mode;
    dos_error error;
};

// Test listings name a case by its label.
void PrintTo(const open_mode_case& c, std::ostream* os) {
    *os << "version " << int{c.major_version} << " mode " << int{c.mode};
}

// The low three bits of a mode are the access, bits 4 to 6 the sharing mode and bit 7 the
// inheritance flag. So 42h is sharing mode 4 with access 2, and 52h differs from it only in
// sharing mode 5. Access 3 is refused under both versions 2 and 5.
const open_mode_case open_mode_cases[] = {
    {5, 0x00, dos_ok},
    {5, 0x02, dos_ok},
    {5, 0x03, dos_invalid_access},
    {5, 0x40, dos_ok},
    {5, 0x42, dos_ok},
    {5, 0x12, dos_ok},
    {5, 0xC2, dos_ok},             // the inheritance flag
    {5, 0x52, dos_invalid_access}, // no sharing mode 5
    {5, 0x0A, dos_invalid_access}, // bit 3 is reserved
    {3, 0x42, dos_ok},
    {2, 0x42, dos_invalid_access}, // a patcher retries with 02h after this
    {2, 0x02, dos_ok},
    {2, 0x03, dos_invalid_access},
};

class open_modes : public file_services, public testing::WithParamInterface<open_mode_case> {};

TEST_P(open_modes, accept_sharing_modes_from_version_3) {
    // SetUp has set version 5, so the case's version must replace it before the open.
    settings().major_version = GetParam().major_version;
    dos_result opened = dos_open(dos_name("\\FILE.TXT"), GetParam().mode);
    EXPECT_EQ(opened.error, GetParam().error);
    if (opened.ok())
        dos_close(opened.value);
}

std::string open_mode_label(const testing::TestParamInfo<open_mode_case>& info) {
    char label[32];
    // The label becomes part of the test's name, where GoogleTest takes only letters, digits and
    // underscores, and it must differ for each case: {5, 0x42} gives version_5_mode_42.
    std::snprintf(label, sizeof label, "version_%d_mode_%02X", info.param.major_version,
                  info.param.mode);
    return label;
}

INSTANTIATE_TEST_SUITE_P(host, open_modes, testing::ValuesIn(open_mode_cases), open_mode_label);

TEST_F(file_services, handles_are_checked) {
    uint16_t h = open_or_fail("\\FILE.TXT", open_mode::read);
    EXPECT_TRUE(dos_close(h).ok());
    // Three kinds of bad handle: one that was open until just now, the first number beyond the
    // twenty handles 0 to 19, and the highest that the register can hold.
    for (uint16_t bad : {h, uint16_t{20}, uint16_t{0xFFFF}}) {
        EXPECT_EQ(dos_close(bad).error, dos_invalid_handle);
        EXPECT_EQ(dos_read(bad, dos_room(4)).error, dos_invalid_handle);
        EXPECT_EQ(dos_write(bad, dos_bytes("x")).error, dos_invalid_handle);
        EXPECT_EQ(dos_seek(bad, 0).error, dos_invalid_handle);
        EXPECT_EQ(dos_get_device_info(bad).error, dos_invalid_handle);
        dos_file_time stamp{};
        EXPECT_EQ(dos_get_file_time(bad, stamp).error, dos_invalid_handle);
    }
}

TEST_F(file_services, twenty_handles_at_most_the_lowest_free_first) {
    // Standard handles take places among the twenty, and how many are open depends on how the
    // tests were started. With three open, the loop below must get 17 more; with none, 20.
    int standard = 0;
    for (uint16_t h = 0; h < 3; ++h)
        standard += dos_get_device_info(h).ok() ? 1 : 0;
    std::vector<uint16_t> opened;
    dos_result last{};
    for (;;) {
        last = dos_open(dos_name("\\FILE.TXT"), open_mode::read);
        // The bound on the size ends the loop even if no open is ever refused.
        if (!last.ok() || opened.size() > 20)
            break;
        opened.push_back(last.value);
    }
    EXPECT_EQ(last.error, dos_too_many_open_files);
    EXPECT_EQ(static_cast<int>(opened.size()), 20 - standard);
    ASSERT_GE(opened.size(), 2u);
    // With the table full, closing the second handle leaves its number as the only free one, so
    // the next open must give it back. The list then names open handles again, and the loop at the
    // end closes each once.
    EXPECT_TRUE(dos_close(opened[1]).ok());
    dos_result again = dos_open(dos_name("\\FILE.TXT"), open_mode::read);
    EXPECT_EQ(again.value, opened[1]);
    for (uint16_t h : opened)
        dos_close(h);
}

TEST_F(file_services, a_closed_standard_handle_is_the_next_one_given) {
    dos_close(standard_input); // not open at all where the tests run without standard input
    EXPECT_EQ(dos_read(standard_input, dos_room(1)).error, dos_invalid_handle);
    // Handle 0 is now the lowest free one. Reading through it must give the file's bytes and no
    // longer the input of the test process.
    EXPECT_EQ(open_or_fail("\\FILE.TXT", open_mode::read), standard_input);
    EXPECT_EQ(dos_read_rest(standard_input), "file");
}

TEST_F(file_services, reads_writes_and_seeks) {
    uint16_t h = create_or_fail("\\NEW.TXT");
    dos_result written = dos_write(h, dos_bytes("hello, world"));
    ASSERT_TRUE(written.ok());
    EXPECT_EQ(written.value, 12);
    // The write left the position at 12. From 7, only the five bytes of "world" remain, so a read
    // that asks for 100 succeeds with a count of 5.
    ASSERT_TRUE(dos_seek(h, 7).ok());
    dos_result got = dos_read(h, dos_room(100));
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(room_text(got.value), "world");
    EXPECT_EQ(dos_read(h, dos_room(100)).value, 0); // at the end

    // CX:DX is one signed 32-bit distance, here FFFF:FFFB for -5, and the new position comes back
    // in DX:AX: 12 - 5 = 7. The next seek counts from there, 7 + 2 = 9.
    dos_registers from_end = dos_request(0x4202, h, 0xFFFF, static_cast<uint16_t>(-5));
    EXPECT_FALSE(from_end.carry);
    EXPECT_EQ(from_end.dx << 16 | from_end.ax, 7);
    dos_registers ahead = dos_request(0x4201, h, 0, 2);
    EXPECT_EQ(ahead.dx << 16 | ahead.ax, 9);
    // Position 1:0002 is 65538, far beyond the 12 bytes. Seeking there is allowed and does not
    // lengthen the file, as its bytes at the end of the test show.
    dos_registers far = dos_request(0x4200, h, 1, 0x0002);
    EXPECT_EQ(far.dx << 16 | far.ax, 0x10002);

    // From 65538, going back 131072 would end at -65534, and a position below zero is refused.
    dos_registers before_start = dos_request(0x4201, h, 0xFFFE, 0); // back 128 KiB
    EXPECT_TRUE(before_start.carry);
    EXPECT_EQ(dos_request(0x4203, h).ax, dos_invalid_function);
    EXPECT_TRUE(dos_close(h).ok());
    EXPECT_EQ(host_bytes(host("C/NEW.TXT")), "hello, world");
}

TEST_F(file_services, writing_no_bytes_ends_the_file_at_the_position) {
    uint16_t h = create_or_fail("\\NEW.TXT");
    ASSERT_EQ(dos_write(h, dos_bytes("0123456789")).value, 10);
    ASSERT_TRUE(dos_seek(h, 4).ok());
    // A count of zero sets the file's length to the position, so ten bytes become four. The host
    // sees this while the handle is still open.
    dos_result cut = dos_write(h, dos_bytes(""));
    EXPECT_TRUE(cut.ok());
    EXPECT_EQ(cut.value, 0);
    EXPECT_EQ(host_bytes(host("C/NEW.TXT")), "0123");
    // The same call also lengthens a file: from position 6 the four bytes grow to six, and the gap
    // is filled with zeros.
    ASSERT_TRUE(dos_seek(h, 6).ok());
    EXPECT_TRUE(dos_write(h, dos_bytes("")).ok());
    // The length is given because a string built from the literal alone would stop at the first
    // zero byte.
    EXPECT_EQ(host_bytes(host("C/NEW.TXT")), std::string("0123\0\0", 6));
    EXPECT_TRUE(dos_close(h).ok());
}

TEST_F(file_services, a_handle_serves_only_its_access) {
    uint16_t reading = open_or_fail("\\FILE.TXT", open_mode::read);
    EXPECT_EQ(dos_write(reading, dos_bytes("x")).error, dos_access_denied);
    // An empty write would change the file's length, so a handle opened for reading is refused
    // that as well.
    EXPECT_EQ(dos_write(reading, dos_bytes("")).error, dos_access_denied);
    uint16_t writing = open_or_fail("\\FILE.TXT", open_mode::write);
    EXPECT_EQ(dos_read(writing, dos_room(4)).error, dos_access_denied);
    // Opening to write does not empty the file, so one byte at position 0 turns "file" into
    // "File". The reading handle has its own position, still 0, and sees the change.
    EXPECT_EQ(dos_write(writing, dos_bytes("F")).value, 1);
    EXPECT_EQ(dos_read_rest(reading), "File");
    dos_close(reading);
    dos_close(writing);
}

TEST_F(file_services, create_truncates_and_a_new_read_only_file_stays_writable_through_its_handle) {
    uint16_t again = create_or_fail("\\FILE.TXT");
    EXPECT_TRUE(dos_close(again).ok());
    EXPECT_EQ(host_bytes(host("C/FILE.TXT")), "");

    // The attribute binds later opens, not the handle that create returns: the four bytes go in,
    // and only a new open for writing is refused.
    dos_result made = dos_create(dos_name("\\NEWRO.TXT"), attribute::read_only);
    ASSERT_TRUE(made.ok());
    EXPECT_EQ(dos_write(made.value, dos_bytes("data")).value, 4);
    EXPECT_TRUE(dos_close(made.value).ok());
    EXPECT_EQ(host_bytes(host("C/NEWRO.TXT")), "data");
    EXPECT_EQ(dos_get_attributes(dos_name("\\NEWRO.TXT")).value, attribute::read_only);
    EXPECT_EQ(dos_open(dos_name("\\NEWRO.TXT"), open_mode::write).error, dos_access_denied);
    EXPECT_EQ(dos_create(dos_name("\\VOLUME"), attribute::volume).error, dos_access_denied);
}

// MS-DOS's sharing rule, by the host file and not by its name: while a handle holds FILE.TXT,
// no name of it empties or deletes it, a second name of the host file (a hard link) or a
// second drive letter on the folder. Once it is closed, they may.
TEST_F(file_services, a_file_that_a_handle_holds_is_neither_emptied_nor_deleted_by_any_name) {
    make_folder("C/DIR");
    fs::create_hard_link(host("C/FILE.TXT"), host("C/DIR/LINKED.TXT"));
    std::string problem;
    // Drive 3 is D, mapped to the same host folder as C, so D:\FILE.TXT and C:\FILE.TXT are one
    // host file.
    ASSERT_TRUE(map_drive(settings(), 3, host("C").string(), problem)) << problem;
    uint16_t held = open_or_fail("\\FILE.TXT", open_mode::read);
    for (const char* name : {"\\DIR\\LINKED.TXT", "D:\\FILE.TXT"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(dos_create(dos_name(name), 0).error, dos_access_denied);
        EXPECT_EQ(dos_remove(dos_name(name)).error, dos_access_denied);
    }
    EXPECT_EQ(host_bytes(host("C/FILE.TXT")), "file");
    EXPECT_TRUE(fs::exists(host("C/DIR/LINKED.TXT")));
    EXPECT_TRUE(dos_close(held).ok());
    // Deleting the hard link takes away only that name. FILE.TXT keeps its bytes until the create
    // through D empties it.
    EXPECT_TRUE(dos_remove(dos_name("\\DIR\\LINKED.TXT")).ok());
    EXPECT_TRUE(dos_close(create_or_fail("D:\\FILE.TXT")).ok());
    EXPECT_EQ(host_bytes(host("C/FILE.TXT")), "");
}

// The names that only a folder gives a file a handle holds: a symbolic link to it, a link to
// its folder on the way, and the file that the host made read-only, which could never be
// opened to write; and a link that leaves the drive, which reaches no file of it.
TEST_F(file_services, a_held_file_is_kept_whatever_folder_name_reaches_it) {
    make_file("C/DIR/INNER.TXT", "inner");
    make_file("OUTSIDE.TXT", "outside");
    fs::create_symlink("FILE.TXT", host("C/LINK.TXT"));
    fs::create_symlink("DIR", host("C/LINKDIR"));
    fs::create_symlink("../OUTSIDE.TXT", host("C/OUT.TXT"));
    struct held_case {
        const char* held;
        const char* name;
        dos_error create;
        dos_error remove;
    };
    // The second row holds the file through its link and then names the file itself, so the check
    // must work in both directions. In the last row the held file is not the target; the refusal
    // comes from the link leading out of C.
    const held_case cases[] = {
        {"\\FILE.TXT", "\\LINK.TXT", dos_access_denied, dos_access_denied},
        {"\\LINK.TXT", "\\file.txt", dos_access_denied, dos_access_denied},
        {"\\DIR\\INNER.TXT", "\\LINKDIR\\INNER.TXT", dos_access_denied, dos_access_denied},
        {"\\HOSTRO.TXT", "\\hostro.txt", dos_access_denied, dos_access_denied},
        {"\\FILE.TXT", "\\OUT.TXT", dos_access_denied, dos_access_denied},
    };
    for (const held_case& c : cases) {
        SCOPED_TRACE(std::string(c.held) + " held, " + c.name);
        uint16_t held = open_or_fail(c.held, open_mode::read);
        // The contents are taken before the refused calls and read again after a seek to 0, so a
        // file emptied under its open handle would show.
        std::string bytes = dos_read_rest(held);
        EXPECT_EQ(dos_create(dos_name(c.name), 0).error, c.create);
        EXPECT_EQ(dos_remove(dos_name(c.name)).error, c.remove);
        ASSERT_TRUE(dos_seek(held, 0).ok());
        EXPECT_EQ(dos_read_rest(held), bytes);
        EXPECT_TRUE(dos_close(held).ok());
    }
    EXPECT_EQ(host_bytes(host("OUTSIDE.TXT")), "outside");
    // The refused deletes must also leave the link itself in place, not just the file it leads to.
    EXPECT_TRUE(fs::is_symlink(host("C/LINK.TXT")));
}

// A full disk is no error: the write gives fewer bytes than asked, then none.
TEST_F(file_services, a_full_disk_gives_short_writes) {
    // Forty blocks of 4096 bytes are 160 KiB, more than the 64 KiB mounted here, so the loop meets
    // the full disk well before its limit. The handle is closed before the mount goes at the end
    // of the scope.
    scoped_mount small(make_folder("C/SMALL"), "tmpfs", "size=64k");
    if (!small.mounted())
        GTEST_SKIP() << "a small tmpfs cannot be mounted here (the test needs root)";
    uint16_t h = create_or_fail("\\SMALL\\BIG.DAT");
    std::string block(4096, 'x');
    std::vector<uint16_t> counts;
    for (int i = 0; i < 40 && (counts.empty() || counts.back() != 0); ++i) {
        dos_result written = dos_write(h, dos_bytes(block));
        EXPECT_TRUE(written.ok()) << "error " << written.error;
        counts.push_back(written.value);
    }
    dos_close(h);
    ASSERT_FALSE(counts.empty());
    EXPECT_EQ(counts.back(), 0);
    EXPECT_LT(counts.size(), 40u);
}

TEST_F(file_services, an_address_outside_the_data_segment_stops_the_program) {
    dos_name("\\FILE.TXT");
    // The statement runs in a child process, so the stop ends only the child and the test goes on.
    EXPECT_DEATH(dos_request(0x3D00, 0, 0, 0xFFFF), "3Dh.*does not lie in the data segment");
    uint16_t h = open_or_fail("\\FILE.TXT", open_mode::read);
    // The start, 0010h, is low enough, but 65535 bytes from there end beyond the 65536 that a
    // segment can span. The count must be checked along with the address.
    EXPECT_DEATH(dos_request(0x3F00, h, 0xFFFF, 0x0010), "3Fh.*does not lie in the data segment");
    // dos_request always sets DS to the program's own data segment, so a foreign DS needs
    // registers filled in by hand.
    EXPECT_DEATH(
        {
            dos_registers r{};
            r.ax = 0x4100;
            r.ds = 0x1234;
            int21(r);
        },
        "41h.*DS:DX 1234:0000 does not lie in the data segment");
    dos_close(h);
}

} // namespace
