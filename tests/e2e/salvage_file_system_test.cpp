// salvage on file systems that a row cannot lay out: temp files with blocks tens of megabytes
// out, written as sparse files, and a lost file on a disk that fills up, a tmpfs or an image.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include "drives.h"
#include "expect.h"
#include "host_runner.h"
#include "line_ends.h"
#include "same_bytes.h"
#include "temp_file_builder.h"

namespace fs = std::filesystem;

namespace {

scenario salvage_run(const std::vector<std::string>& arguments) {
    scenario s;
    s.name = "salvage";
    s.program = "salvage";
    s.arguments = arguments;
    return s;
}

// A block table reaching the far end of the block numbers, out of order.
temp_file_builder far_blocks() {
    return temp_file_builder()
        .table({32768, 1, 65535, 40000, 32768})
        .block(1, "one\n")
        .block(32768, "32768\n")
        .block(40000, "40000\n")
        .block(65535, "65535\n");
}

const char far_text[] = "32768\r\none\r\n65535\r\n40000\r\n32768\r\n";

TEST(salvage_far_blocks, blocks_from_32768_up_are_read_at_their_offsets) {
    scratch_folder scratch;
    fs::create_directories(drive_folder(scratch.path(), 'C'));
    far_blocks().write_sparse(drive_folder(scratch.path(), 'C') / "zor70000.002");
    scenario s = salvage_run({"NOTES.TXT"});
    s.expected_files = {file("NOTES.TXT", far_text)};
    expect_outcome(s, run_on_host(s, scratch.path()));
}

TEST(salvage_far_blocks, filter_mode_reads_a_block_beyond_32767) {
    scratch_folder scratch;
    scenario s = salvage_run({});
    s.input = temp_file_builder().table({32768, 1}).block(1, "one\n").block(32768, "far\n").bytes();
    s.expected_output = "far\r\none\r\n";
    expect_outcome(s, run_on_host(s, scratch.path()));
}

// A small tmpfs mounted on a folder for the life of the object.
class small_tmpfs {
  public:
    small_tmpfs(const fs::path& folder, const char* size) : folder_(folder) {
        std::string options = std::string("size=") + size;
        if (mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0)
            mounted_ = true;
        else
            problem_ = std::strerror(errno);
    }
    ~small_tmpfs() {
        if (mounted_)
            umount2(folder_.c_str(), MNT_DETACH);
    }
    small_tmpfs(const small_tmpfs&) = delete;
    small_tmpfs& operator=(const small_tmpfs&) = delete;
    bool mounted() const { return mounted_; }
    const std::string& problem() const { return problem_; }

  private:
    fs::path folder_;
    bool mounted_ = false;
    std::string problem_;
};

// The temp file is the only complete copy of the text once the lost file could not be
// written, so it must stay; the next lost file is still recovered.
TEST(salvage_full_disk, reports_no_space_and_keeps_the_temp_file) {
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting a small tmpfs as drive C needs root";
    scratch_folder scratch;
    fs::path drive_c = drive_folder(scratch.path(), 'C');
    fs::create_directories(drive_c);
    small_tmpfs disk(drive_c, "64k");
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a tmpfs on " << drive_c << ": " << disk.problem();

    temp_file_builder big;
    std::vector<uint16_t> table;
    std::string text;
    for (uint16_t b = 1; b <= 150; ++b) {
        table.push_back(b);
        big.raw_block(b, text_without_nul(1024, static_cast<char>(b)));
        text += text_without_nul(1024, static_cast<char>(b));
    }
    std::string big_temp = big.table(table).bytes();
    std::string memo = temp_file_builder().table({1}).block(1, "memo\n").bytes();

    // A missing lost file takes the current drive's number, whichever drive it is named on.
    scenario s = salvage_run({"NOTES.TXT", "D:A.TXT"});
    s.drives = "CD";
    s.environment = {{"TMP", "D:\\"}};
    s.before = {file("D:zor70000.002", big_temp), file("D:zorf0000.002", memo)};
    outcome got = run_on_host(s, scratch.path());

    EXPECT_EQ("", visible(got.output));
    EXPECT_EQ(visible("NOTES.TXT: No space left on device\r\n"), visible(got.error));
    EXPECT_EQ(0, got.status);
    std::string paths;
    for (const drive_file& f : got.files)
        paths += f.path + "\n";
    ASSERT_EQ("D:A.TXT\nD:zor70000.002\nNOTES.TXT\n", paths);
    EXPECT_EQ("memo\r\n", got.files[0].bytes);
    EXPECT_SAME_BYTES(got.files[1].bytes, big_temp) << "the temp file changed";
    const std::string& written = got.files[2].bytes;
    EXPECT_LT(written.size(), with_crlf(text).size()) << "the whole text fit";
    EXPECT_SAME_BYTES(with_crlf(text).substr(0, written.size()), written)
        << "what reached the disk is not the start of the text";
}

// A limit on the size of a file (ulimit -f) is a full disk to the program, not its end by
// SIGXFSZ: the write stops at the limit, salvage says so, keeps the temp file and goes on.
TEST(salvage_full_disk, a_file_size_limit_is_a_full_disk) {
    const uint64_t limit = 4096;
    std::string text = text_without_nul(10000, 'u');
    temp_file_builder big;
    std::vector<uint16_t> table;
    for (uint16_t b = 1; b <= 10; ++b) {
        table.push_back(b);
        big.raw_block(b, text.substr((b - 1) * 1000u, 1000));
    }
    std::string big_temp = big.table(table).bytes();
    std::string memo = temp_file_builder().table({1}).block(1, "memo\n").bytes();

    scenario s = salvage_run({"NOTES.TXT", "A.TXT"});
    s.file_size_limit = limit;
    s.before = {file("zor70000.002", big_temp), file("zorf0000.002", memo)};
    s.expected_error = "NOTES.TXT: No space left on device\r\n";
    s.expected_files = {file("A.TXT", "memo\r\n"),
                        file("NOTES.TXT", with_crlf(text).substr(0, limit)),
                        file("zor70000.002", big_temp)};
    scratch_folder scratch;
    expect_outcome(s, run_on_host(s, scratch.path()));
}

// The same on a 160 KB diskette image that a file nearly fills: the host's FAT code runs out of
// clusters and writes less than asked, and the image stays sound.
TEST(salvage_full_disk, on_a_160K_image_reports_no_space_keeps_the_temp_file_and_a_clean_disk) {
    scratch_folder scratch;
    temp_file_builder big;
    std::vector<uint16_t> table;
    std::string text;
    for (uint16_t b = 1; b <= 40; ++b) {
        table.push_back(b);
        big.raw_block(b, text_without_nul(1024, static_cast<char>(b)));
        text += text_without_nul(1024, static_cast<char>(b));
    }
    std::string big_temp = big.table(table).bytes();
    std::string memo = temp_file_builder().table({1}).block(1, "memo\n").bytes();
    std::string filler = text_without_nul(130 * 1024, 'f');

    scenario s = salvage_run({"NOTES.TXT", "D:A.TXT"});
    s.drives = "CD";
    s.drives_as = drive_kind::image;
    s.image_kilobytes = 160;
    s.environment = {{"TMP", "D:\\"}};
    s.before = {file("FILLER.TXT", filler), file("D:zor70000.002", big_temp),
                file("D:zorf0000.002", memo)};
    outcome got = run_on_host(s, scratch.path());

    EXPECT_EQ("", visible(got.output));
    EXPECT_EQ(visible("NOTES.TXT: No space left on device\r\n"), visible(got.error));
    EXPECT_EQ(0, got.status);
    EXPECT_EQ("", got.image_reports) << "fsck.fat -n";
    std::string paths;
    for (const drive_file& f : got.files)
        paths += f.path + "\n";
    ASSERT_EQ("D:A.TXT\nD:zor70000.002\nFILLER.TXT\nNOTES.TXT\n", paths);
    EXPECT_EQ("memo\r\n", got.files[0].bytes);
    EXPECT_SAME_BYTES(got.files[1].bytes, big_temp) << "the temp file changed";
    EXPECT_SAME_BYTES(got.files[2].bytes, filler) << "the other file changed";
    const std::string& written = got.files[3].bytes;
    EXPECT_GT(written.size(), 0u);
    EXPECT_LT(written.size(), with_crlf(text).size()) << "the whole text fit";
    EXPECT_SAME_BYTES(with_crlf(text).substr(0, written.size()), written)
        << "what reached the disk is not the start of the text";
}

} // namespace
