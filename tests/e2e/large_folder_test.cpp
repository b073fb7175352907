// Names looked up without regard to case in a large folder: each missing name costs a few
// stats, and the folder is read once per run however many names are missing from it.
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "drives.h"
#include "host_runner.h"

namespace fs = std::filesystem;

namespace {

// The getdents64 calls of one run of salvage on `names` in `folder`, as strace counts them.
int folder_reads(const fs::path& folder, const std::vector<std::string>& names) {
    fs::path trace = folder.parent_path() / "trace";
    std::vector<std::string> words{
        "strace", "-f", "-e", "trace=getdents64", "-o", trace.string(), host_program("salvage")};
    words.insert(words.end(), names.begin(), names.end());
    pid_t child =
        start_quietly(folder, "/usr/bin/strace", words, {"MSDOS_DRIVE_C=" + folder.string()});
    int status = 0;
    EXPECT_TRUE(wait_within(child, 60, status));
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 126 || WEXITSTATUS(status) == 127)
        return -1;
    std::string lines = read_bytes(trace);
    int calls = 0;
    for (size_t at = 0; (at = lines.find("getdents64(", at)) != std::string::npos; ++at)
        ++calls;
    return calls;
}

TEST(large_folder, is_read_once_however_many_names_are_missing_from_it) {
    if (access("/usr/bin/strace", X_OK) != 0)
        GTEST_SKIP() << "strace is not installed";
    scratch_folder scratch;
    fs::path folder = scratch.path() / "C";
    fs::create_directories(folder);
    for (int i = 0; i < 2000; ++i)
        write_bytes(folder / ("Entry" + std::to_string(i) + ".Txt"), "");
    std::vector<std::string> missing;
    for (int i = 0; i < 40; ++i)
        missing.push_back("Miss" + std::to_string(i) + ".Txt");
    int reads = folder_reads(folder, missing);
    ASSERT_GE(reads, 0) << "strace could not run salvage";
    // One reading of 2,000 entries takes a few calls; one per name would take hundreds.
    EXPECT_LT(reads, 20);
}

} // namespace
