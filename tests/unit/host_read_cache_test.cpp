// Reads of host files through the handles' read caches and noted positions: whatever the order
// of reads and positionings, a handle gives the file's bytes as they are, also after another
// handle on the same file has changed them.
#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "host_fixture.h"
#include "same_bytes.h"

namespace {

// Bytes that tell every offset apart within a period far longer than a cache window.
std::string numbered_bytes(size_t count) {
    std::string bytes(count, '\0');
    uint32_t x = 12345;
    for (char& c : bytes) {
        x = x * 1103515245 + 12345;
        c = static_cast<char>(x >> 16);
    }
    return bytes;
}

// The host descriptor that holds the file at `p`, which nothing but one handle holds.
int descriptor_holding(const std::filesystem::path& p) {
    struct stat named;
    if (stat(p.c_str(), &named) != 0)
        return -1;
    for (int fd = 3; fd < 1024; ++fd) {
        struct stat st;
        if (fstat(fd, &st) == 0 && st.st_dev == named.st_dev && st.st_ino == named.st_ino)
            return fd;
    }
    return -1;
}

class read_cache_test : public host_dos_test {
  protected:
    std::string read_at(uint16_t handle, uint32_t offset, size_t count) {
        EXPECT_TRUE(dos_seek(handle, offset).ok());
        dos_result got = dos_read(handle, dos_room(count));
        EXPECT_TRUE(got.ok()) << "error " << got.error;
        return got.ok() ? room_text(got.value) : std::string();
    }

    void write_at(uint16_t handle, uint32_t offset, const std::string& bytes) {
        ASSERT_TRUE(dos_seek(handle, offset).ok());
        write_or_fail(handle, bytes);
    }

    // 42h from the current position, by 0: where the handle is.
    uint32_t position_of(uint16_t handle) {
        dos_registers r = dos_request(0x4201, handle, 0, 0);
        EXPECT_FALSE(r.carry);
        return uint32_t{r.dx} << 16 | r.ax;
    }
};

// Reads in sequence of sizes that do not divide the window, jumps back and forth, across and
// beyond the end: each gives the bytes at its position, and leaves the position after them.
TEST_F(read_cache_test, reads_give_the_bytes_at_their_position_whatever_their_order) {
    const std::string bytes = numbered_bytes(100000);
    make_file("C/BIG.BIN", bytes);
    uint16_t handle = open_or_fail("BIG.BIN", open_mode::read);
    struct step {
        uint32_t offset;
        size_t count;
    };
    std::vector<step> steps;
    for (uint32_t at = 0; at < 70000; at += 1000)
        steps.push_back({at, 1000});
    steps.insert(steps.end(), {{32767, 2},
                               {65535, 1},
                               {5, 8192},
                               {98000, 4096},
                               {99999, 1},
                               {100000, 10},
                               {200000, 10},
                               {40000, 1024},
                               {41024, 1024},
                               {42048, 1024}});
    for (const step& s : steps) {
        std::string expected = s.offset < bytes.size() ? bytes.substr(s.offset, s.count) : "";
        EXPECT_SAME_BYTES(read_at(handle, s.offset, s.count), expected)
            << s.count << " bytes at " << s.offset;
        EXPECT_EQ(position_of(handle), s.offset + expected.size());
    }
    // Reads without a positioning between them go on from the position.
    ASSERT_TRUE(dos_seek(handle, 90000).ok());
    EXPECT_SAME_BYTES(dos_read_rest(handle), bytes.substr(90000));
    EXPECT_TRUE(dos_close(handle).ok());
}

// What one handle has read of a file is not what another handle then finds once the file has
// changed through a third: a write, a cut.
TEST_F(read_cache_test, a_change_through_one_handle_is_seen_through_every_other) {
    const std::string bytes = numbered_bytes(8000);
    make_file("C/SHARED.BIN", bytes);
    uint16_t reader = open_or_fail("SHARED.BIN", open_mode::read);
    uint16_t other = open_or_fail("SHARED.BIN", open_mode::read);
    uint16_t writer = open_or_fail("shared.bin", open_mode::read_write);
    ASSERT_SAME_BYTES(read_at(reader, 0, 1024), bytes.substr(0, 1024));
    ASSERT_SAME_BYTES(read_at(other, 0, 1024), bytes.substr(0, 1024));
    // The writer's own cache too: it read the bytes before it wrote them.
    ASSERT_SAME_BYTES(read_at(writer, 0, 1024), bytes.substr(0, 1024));

    write_at(writer, 1500, "changed");
    std::string changed = bytes;
    changed.replace(1500, 7, "changed");
    EXPECT_SAME_BYTES(read_at(reader, 1024, 1024), changed.substr(1024, 1024));
    EXPECT_SAME_BYTES(read_at(other, 1496, 16), changed.substr(1496, 16));
    EXPECT_SAME_BYTES(read_at(writer, 1024, 1024), changed.substr(1024, 1024));

    ASSERT_TRUE(dos_seek(writer, 3000).ok());
    ASSERT_TRUE(dos_write(writer, dos_bytes("")).ok()); // the end is here now
    EXPECT_SAME_BYTES(read_at(reader, 2048, 2048), changed.substr(2048, 952));
    EXPECT_EQ(read_at(other, 3000, 10), "");

    // Created anew while handles hold it, it would be emptied under them: the sharing rule
    // refuses that, and what they read stays.
    EXPECT_EQ(dos_create(dos_name("SHARED.BIN"), 0).error, dos_access_denied);
    EXPECT_SAME_BYTES(read_at(reader, 0, 1024), changed.substr(0, 1024));
    for (uint16_t handle : {reader, other, writer})
        EXPECT_TRUE(dos_close(handle).ok());
}

// The descriptor's own offset, which whoever shares it sees, is the handle's position at every
// point where it can be seen: after a write, a positioning from the current position or the end,
// and a close.
TEST_F(read_cache_test, the_descriptor_offset_follows_the_position_where_it_is_seen) {
    const std::string bytes = numbered_bytes(5000);
    make_file("C/SEEN.BIN", bytes);
    uint16_t handle = open_or_fail("SEEN.BIN", open_mode::read_write);
    int fd = descriptor_holding(host("C/SEEN.BIN"));
    ASSERT_GE(fd, 0);
    ASSERT_SAME_BYTES(read_at(handle, 2000, 100), bytes.substr(2000, 100));
    write_at(handle, 4000, "xy");
    EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 4002);
    ASSERT_SAME_BYTES(read_at(handle, 100, 100), bytes.substr(100, 100));
    dos_registers back = dos_request(0x4201, handle, 0xFFFF, 0xFFF6); // 10 back
    EXPECT_FALSE(back.carry);
    EXPECT_EQ(back.ax, 190);
    EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 190);
    dos_registers end = dos_request(0x4202, handle, 0xFFFF, 0xFFFF); // 1 before the end
    EXPECT_FALSE(end.carry);
    EXPECT_EQ(end.ax, 4999);
    EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 4999);

    // One who shares the descriptor, as a parent shares standard input, finds it after the
    // last read once the handle is closed.
    int kept = dup(fd);
    ASSERT_GE(kept, 0);
    ASSERT_SAME_BYTES(read_at(handle, 300, 50), bytes.substr(300, 50));
    EXPECT_TRUE(dos_close(handle).ok());
    EXPECT_EQ(lseek(kept, 0, SEEK_CUR), 350);
    close(kept);
}

} // namespace
