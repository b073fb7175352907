// Functions 1Ah and 4Eh on a folder drive: what finding a file by its whole name puts into the
// area 1Ah named or the one the program started with. drive_contract_test.cpp has which entries
// each mask finds, and the errors, on every kind of drive.
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>

#include "data_segment.h"
#include "host/host_dos.h"
#include "host/machine.h"
#include "host_fixture.h"

namespace {

DOS_DATA dos_buffer<43> transfer_area;

uint16_t word_at(size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(transfer_area.bytes[at]) |
                                 static_cast<uint8_t>(transfer_area.bytes[at + 1]) << 8);
}

class find_first : public host_dos_test {
  protected:
    void SetUp() override {
        host_dos_test::SetUp();
        std::filesystem::path system_file = make_file("C/io.sys", std::string(70000, 'x'));
        if (!keeps_extended_attributes(system_file))
            GTEST_SKIP() << "the scratch folder's file system keeps no user extended attributes";
        make_file("C/readme.txt", "read me");
        struct tm t {};
        t.tm_year = 2024 - 1900;
        t.tm_mon = 5;
        t.tm_mday = 1;
        t.tm_hour = 12;
        t.tm_min = 34;
        t.tm_sec = 56;
        t.tm_isdst = -1;
        struct timespec times[2] = {{mktime(&t), 0}, {mktime(&t), 0}};
        utimensat(AT_FDCWD, system_file.c_str(), times, 0);
        ASSERT_TRUE(dos_set_attributes(dos_name("\\IO.SYS"), 0x27).ok());
        dos_set_transfer_address(span_of(transfer_area));
    }
};

TEST_F(find_first, gives_the_time_date_and_size) {
    ASSERT_TRUE(dos_find_first(dos_name("\\IO.SYS"), 0x06).ok());
    EXPECT_EQ(word_at(0x16), 12 << 11 | 34 << 5 | 28);
    EXPECT_EQ(word_at(0x18), 44 << 9 | 6 << 5 | 1);
    EXPECT_EQ(word_at(0x1A) | word_at(0x1C) << 16, 70000);
    EXPECT_EQ(transfer_area.bytes[0x1E + 6], '\0');
}

TEST_F(find_first, a_transfer_area_outside_the_data_segment_stops_the_program) {
    EXPECT_DEATH(dos_request(0x1A00, 0, 0, 0xFFF0), "1Ah.*does not lie in the data segment");
}

// A program that has not called 1Ah finds into the area that MS-DOS gave it at its start,
// and a run started afresh has that area again.
TEST_F(find_first, before_any_transfer_address_fills_the_program_s_own_area) {
    machine().transfer.reset();
    char* own = transfer_area::program_own();
    std::memset(own, 0x55, 0x80);
    std::memset(transfer_area.bytes, 0x55, transfer_area.size);
    ASSERT_TRUE(dos_find_first(dos_name("\\README.TXT"), 0).ok());
    EXPECT_EQ(own[0x15], 0x20);
    EXPECT_STREQ(own + 0x1E, "README.TXT");
    EXPECT_EQ(own[0x2B], 0x55); // nothing beyond the 43 bytes that find-first fills
    EXPECT_EQ(transfer_area.bytes[0x1E], 0x55);

    dos_set_transfer_address(span_of(transfer_area));
    ASSERT_TRUE(dos_find_first(dos_name("\\IO.SYS"), 0x06).ok());
    EXPECT_STREQ(transfer_area.bytes + 0x1E, "IO.SYS");
    EXPECT_STREQ(own + 0x1E, "README.TXT");
}

} // namespace
