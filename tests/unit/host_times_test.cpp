// Function 57h: MS-DOS date and time stamps from the host's modification time, in local time.
#include <ctime>
#include <fcntl.h>
#include <ostream>
#include <sys/stat.h>

#include "host_fixture.h"

namespace {

// Checks a file's stamps from both sides: a test changes the host file and reads the stamp through
// its open MS-DOS handle, or sets the stamp through the handle and looks at the host file. The
// fixture opens the file before either happens, so one handle serves the whole test. Expected
// stamps are packed here by stamp_time and stamp_date, and host times are built in the local zone,
// with mktime deciding whether daylight saving applies.
time_t local_time(int year, int month, int day, int hour, int minute, int second) {
    struct tm t {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    return mktime(&t);
}

// Sets access and modification time alike, to whole seconds. It returns void because ASSERT_EQ
// needs that.
void set_modified(const std::filesystem::path& p, time_t when) {
    struct timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
}

class file_times : public host_dos_test {
  protected:
    void SetUp() override {
        host_dos_test::SetUp();
        file_ = make_file("C/STAMPED.TXT", "x");
        dos_result opened = dos_open(dos_name("\\STAMPED.TXT"), open_mode::read);
        ASSERT_TRUE(opened.ok());
        handle_ = opened.value;
    }
    void TearDown() override {
        dos_close(handle_);
        host_dos_test::TearDown();
    }
    std::filesystem::path file_;
    uint16_t handle_ = 0;
};

struct stamp_case {
    int year, month, day, hour, minute, second;
    uint16_t time, date;
};

// Test listings name a case by its label.
void PrintTo(const stamp_case& c, std::ostream* os) {
    *os << c.year << "-" << c.month << "-" << c.day;
}

// Seconds are kept in steps of two: 12:34:57 packs 12, 34 and 28 into 0x645C, which reads back as
// 12:34:56.
constexpr uint16_t stamp_time(int hour, int minute, int second) {
    return static_cast<uint16_t>(hour << 11 | minute << 5 | second / 2);
}
// The year has seven bits counted from 1980, so 2107 is the last: 1 June 2024 packs 44, 6 and 1
// into 0x58C1.
constexpr uint16_t stamp_date(int year, int month, int day) {
    return static_cast<uint16_t>((year - 1980) << 9 | month << 5 | day);
}

const stamp_case stamp_cases[] = {
    {2024, 6, 1, 12, 34, 57, stamp_time(12, 34, 56), stamp_date(2024, 6, 1)},
    {1999, 12, 31, 23, 59, 58, stamp_time(23, 59, 58), stamp_date(1999, 12, 31)},
    {1980, 1, 1, 0, 0, 0, stamp_time(0, 0, 0), stamp_date(1980, 1, 1)},
    {1979, 12, 31, 23, 59, 59, stamp_time(0, 0, 0), stamp_date(1980, 1, 1)},
    {1970, 1, 1, 0, 0, 0, stamp_time(0, 0, 0), stamp_date(1980, 1, 1)},
    {2107, 12, 31, 23, 59, 59, stamp_time(23, 59, 58), stamp_date(2107, 12, 31)},
    {2150, 7, 4, 10, 0, 0, stamp_time(23, 59, 58), stamp_date(2107, 12, 31)},
};

class stamps : public file_times, public testing::WithParamInterface<stamp_case> {};

TEST_P(stamps, come_from_the_local_modification_time_clamped_to_the_dos_range) {
    const stamp_case& c = GetParam();
    // The handle is already open here, so the stamp must follow the file's present time, not the
    // one it had at opening.
    set_modified(file_, local_time(c.year, c.month, c.day, c.hour, c.minute, c.second));
    dos_file_time stamp{};
    ASSERT_TRUE(dos_get_file_time(handle_, stamp).ok());
    EXPECT_EQ(stamp.time, c.time);
    EXPECT_EQ(stamp.date, c.date);
}

INSTANTIATE_TEST_SUITE_P(host, stamps, testing::ValuesIn(stamp_cases),
                         [](const testing::TestParamInfo<stamp_case>& info) {
                             // Suite names must be unique, so each case needs a year of its own.
                             return "year_" + std::to_string(info.param.year);
                         });

TEST_F(file_times, setting_a_stamp_sets_the_modification_time) {
    // The second is even, so halving loses nothing and the host time can be compared exactly.
    dos_registers set = dos_request(0x5701, handle_, stamp_time(4, 5, 6), stamp_date(2001, 2, 3));
    ASSERT_FALSE(set.carry);
    struct stat st;
    ASSERT_EQ(stat(file_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, local_time(2001, 2, 3, 4, 5, 6));
    dos_file_time stamp{};
    ASSERT_TRUE(dos_get_file_time(handle_, stamp).ok());
    EXPECT_EQ(stamp.time, stamp_time(4, 5, 6));
    EXPECT_EQ(stamp.date, stamp_date(2001, 2, 3));
    EXPECT_EQ(dos_request(0x5702, handle_).ax, dos_invalid_function);
}

} // namespace
