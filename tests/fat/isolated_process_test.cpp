// The process that LibDsk runs in, as the host sees it: what it holds of the program's files,
// the memory both see, and a crash, a silence or an early end told as such.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sstream>
#include <sys/mman.h>
#include <unistd.h>

#include "disks/isolated_process.h"

namespace {

// The child's open descriptors, as numbers one after another.
std::string open_descriptors() {
    DIR* dir = opendir("/proc/self/fd");
    std::string list;
    for (dirent* e; dir != nullptr && (e = readdir(dir)) != nullptr;) {
        if (e->d_name[0] != '.' && std::atoi(e->d_name) != dirfd(dir))
            list += std::string(e->d_name) + " ";
    }
    if (dir != nullptr)
        closedir(dir);
    return list;
}

std::set<int> numbers_in(const std::string& list) {
    std::set<int> numbers;
    std::istringstream in(list);
    for (int n; in >> n;)
        numbers.insert(n);
    return numbers;
}

// The standard descriptors, the socket and the lent file, each by the number it has in the
// parent, and nothing else: the number of a file that the parent held and did not lend stays
// unused there, since code not ours may remember what it meant (a sanitizer its pipe to the
// symbolizer) and must not find the socket under it.
TEST(isolated_process, holds_only_the_standard_descriptors_its_socket_and_the_lent_file) {
    int held = open("/dev/null", O_RDONLY | O_CLOEXEC);
    int lent = memfd_create("lent", MFD_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_GE(lent, 0);
    disks::isolated_process process;
    std::string reason;
    ASSERT_TRUE(process.start(
        [](disks::isolated_channel& channel) {
            channel.tell(std::to_string(channel.lent(0)) + " | " + open_descriptors());
        },
        4096, {lent}, reason))
        << reason;
    std::string message;
    ASSERT_TRUE(process.listen(10, message, reason)) << reason;
    size_t bar = message.find(" | ");
    ASSERT_NE(bar, std::string::npos) << message;
    EXPECT_EQ(std::atoi(message.c_str()), lent);
    std::set<int> open = numbers_in(message.substr(bar + 3));
    EXPECT_EQ(open.size(), 5u) << message;
    for (int fd : {0, 1, 2, lent})
        EXPECT_EQ(open.count(fd), 1u) << fd << " in " << message;
    EXPECT_EQ(open.count(held), 0u) << message;
    close(held);
    close(lent);
}

// What the parent writes in the shared memory the child reads, and what the child writes there
// the parent reads, without a message carrying it.
TEST(isolated_process, shares_its_memory_both_ways) {
    disks::isolated_process process;
    std::string reason;
    ASSERT_TRUE(process.start(
        [](disks::isolated_channel& channel) {
            std::string told;
            if (!channel.listen(told))
                return;
            std::string seen(reinterpret_cast<char*>(channel.shared()), 5);
            std::memcpy(channel.shared() + 8192, "from the child", 14);
            channel.tell(seen);
        },
        1 << 20, {}, reason))
        << reason;
    std::memcpy(process.shared(), "hello", 5);
    ASSERT_TRUE(process.tell("look", reason)) << reason;
    std::string message;
    ASSERT_TRUE(process.listen(10, message, reason)) << reason;
    EXPECT_EQ(message, "hello");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(process.shared()) + 8192, 14), "from the child");
}

struct child_failure {
    const char* name;
    void (*child)(disks::isolated_channel&);
    unsigned seconds;
    const char* reason;
};

void PrintTo(const child_failure& f, std::ostream* os) {
    *os << f.name;
}

const child_failure child_failures[] = {
    {"crash", [](disks::isolated_channel&) { raise(SIGSEGV); }, 10,
     "LibDsk crashed on the container (Segmentation fault)"},
    {"silence", [](disks::isolated_channel&) { sleep(30); }, 1,
     "LibDsk took more than 1 seconds over the container"},
    {"end_without_a_word", [](disks::isolated_channel&) {}, 10, "LibDsk failed on the container"},
};

class isolated_process_failure : public testing::TestWithParam<child_failure> {};

// The parent's wait ends with the reason, the child gone, and nothing more is heard of it.
TEST_P(isolated_process_failure, ends_the_wait_with_its_reason) {
    const child_failure& f = GetParam();
    disks::isolated_process process;
    std::string reason;
    ASSERT_TRUE(process.start(f.child, 4096, {}, reason)) << reason;
    std::string message;
    EXPECT_FALSE(process.listen(f.seconds, message, reason));
    EXPECT_EQ(reason, f.reason);
    EXPECT_FALSE(process.listen(f.seconds, message, reason));
    EXPECT_EQ(reason, "LibDsk's process has ended");
}

INSTANTIATE_TEST_SUITE_P(children, isolated_process_failure, testing::ValuesIn(child_failures),
                         [](const testing::TestParamInfo<child_failure>& info) {
                             return info.param.name;
                         });

} // namespace
