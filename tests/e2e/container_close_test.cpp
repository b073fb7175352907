// A file closed on a container is in the container on the disk when the close returns, so that
// what the program does next on another drive (deleting the temp file on a folder) can never
// reach the disk first; and a container that cannot be written back fails the close itself.
// salvage is stopped at a later question, which is where a user's Ctrl-C or a power cut finds it,
// and the container is read there by dsktrans and mtools, which are not ours.
#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "container_image.h"
#include "fat_image.h"
#include "host_runner.h"
#include "line_ends.h"
#include "outliving_processes.h"
#include "rainbow_image.h"
#include "salvage_question.h"
#include "same_bytes.h"
#include "temp_file_builder.h"

namespace fs = std::filesystem;

namespace {

const image_kind rainbow_layout{"rainbow", 400, "-S 512 -s 1 -R 20 -f 2 -r 96 -F 12 -M 0xFA", 0};

// salvage running with drive A a Rainbow diskette in an ImageDisk container and drive C a
// folder holding the temp directory, standard input and output on pipes of the test's.
class salvage_at_a_question {
  public:
    salvage_at_a_question(const std::vector<rainbow_file>& on_a,
                          const std::vector<std::pair<std::string, std::string>>& temp_files,
                          const std::vector<std::string>& lost_files) {
        fs::create_directories(folder() / "TMP");
        for (const auto& [name, bytes] : temp_files)
            write_bytes(folder() / "TMP" / name, bytes);
        std::string raw = (scratch_.path() / "made.img").string();
        make_rainbow_image(raw, on_a, rx50_order::physical);
        write_bytes(container(), container_of(read_bytes(raw), rx50_shape, container_kind::imd));
        fs::remove(raw);
        start(lost_files);
    }
    ~salvage_at_a_question() {
        if (child_ > 0) {
            kill(child_, SIGKILL);
            waitpid(child_, nullptr, 0);
        }
    }

    fs::path folder() const { return scratch_.path() / "c"; }
    std::string container() const { return (scratch_.path() / "disk.imd").string(); }

    // Standard output up to and including `text`, read as the program writes it.
    std::string output_until(const std::string& text) {
        while (output_.find(text) == std::string::npos) {
            char bytes[512];
            ssize_t n = read(output_pipe_, bytes, sizeof bytes);
            if (n <= 0)
                break;
            output_.append(bytes, static_cast<size_t>(n));
        }
        return output_;
    }
    void type(const std::string& keys) {
        ASSERT_EQ(write(input_pipe_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }
    // Its wait status once it has ended.
    int end() {
        close(input_pipe_);
        int status = -1;
        EXPECT_TRUE(wait_within(child_, 30, status)) << "salvage did not end";
        child_ = -1;
        return status;
    }
    int kill_it() {
        kill(child_, SIGKILL);
        return end();
    }
    std::string error_output() const { return read_bytes((scratch_.path() / "error").string()); }

    // The file on drive A as the container on the disk holds it now.
    std::string on_a(const std::string& dos_name) const {
        scratch_image readable(rainbow_layout);
        write_bytes(readable.path(), readable_copy(raw_of(read_bytes(container()), rx50_shape),
                                                   rx50_order::physical));
        return readable.contents(dos_name);
    }

  private:
    static void write_bytes(const fs::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    void start(const std::vector<std::string>& lost_files) {
        int input[2];
        int output[2];
        ASSERT_EQ(pipe(input), 0);
        ASSERT_EQ(pipe(output), 0);
        std::vector<std::string> words = {"salvage"};
        words.insert(words.end(), lost_files.begin(), lost_files.end());
        std::vector<std::string> environment = {"MSDOS_DRIVE_A=" + container(),
                                                "MSDOS_DRIVE_C=" + folder().string(),
                                                "MSDOS_CURRENT_DRIVE=A", "TMP=C:\\TMP"};
        std::string error = (scratch_.path() / "error").string();
        child_ = fork();
        ASSERT_GE(child_, 0);
        if (child_ == 0) {
            dup2(input[0], 0);
            dup2(output[1], 1);
            int error_fd = ::open(error.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(error_fd, 2);
            for (int fd : {input[0], input[1], output[0], output[1], error_fd})
                close(fd);
            exec_words(host_program("salvage"), words, environment);
        }
        close(input[0]);
        close(output[1]);
        input_pipe_ = input[1];
        output_pipe_ = output[0];
    }

    scratch_folder scratch_;
    pid_t child_ = -1;
    int input_pipe_ = -1;
    int output_pipe_ = -1;
    std::string output_;
};

constexpr const char* notes_temp = "zor70000.000"; // NOTES.TXT on drive A
constexpr const char* memo_temp = "zorc0000.000";  // MEMO.TXT on drive A

std::time_t now() {
    return std::time(nullptr);
}

// NOTES.TXT, recovered first, reaches the container before its temp file goes from the folder;
// a kill at MEMO.TXT's question after it finds the text there and the temp file gone, and
// MEMO.TXT and its temp file as they were.
TEST(container_close, a_closed_file_is_in_the_container_before_the_temp_file_goes) {
    std::string notes = text_without_nul(2500, 'n');
    std::string memo = text_without_nul(2500, 'm');
    salvage_at_a_question run({{"NOTES.TXT", "old notes\r\n", 0x20, now() - 1000},
                               {"MEMO.TXT", "newer memo\r\n", 0x20, now() + 1000}},
                              {{notes_temp, temp_file_in_three_blocks(notes)},
                               {memo_temp, temp_file_in_three_blocks(memo)}},
                              {"NOTES.TXT", "MEMO.TXT"});
    EXPECT_EQ(run.output_until("--> \r\n"), salvage_question("MEMO.TXT"));

    EXPECT_FALSE(fs::exists(run.folder() / "TMP" / notes_temp));
    EXPECT_SAME_BYTES(run.on_a("::/NOTES.TXT"), with_crlf(notes));

    int status = run.kill_it();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_SAME_BYTES(run.on_a("::/NOTES.TXT"), with_crlf(notes));
    EXPECT_SAME_BYTES(run.on_a("::/MEMO.TXT"), "newer memo\r\n");
    EXPECT_TRUE(fs::exists(run.folder() / "TMP" / memo_temp));
}

// Another program changes the container while salvage waits: the close of the recovered text
// cannot write it back, so it fails, salvage says so and keeps the temp file, and the
// container stays as the other program left it; LibDsk's process ends with the run all the same.
TEST(container_close, a_close_that_cannot_be_written_back_fails_and_keeps_the_temp_file) {
    std::string memo = text_without_nul(2500, 'm');
    orphan_catcher orphans;
    salvage_at_a_question run({{"MEMO.TXT", "newer memo\r\n", 0x20, now() + 1000}},
                              {{memo_temp, temp_file_in_three_blocks(memo)}}, {"MEMO.TXT"});
    EXPECT_EQ(run.output_until("--> \r\n"), salvage_question("MEMO.TXT"));
    std::string changed = read_bytes(run.container()) + std::string(1, '\x1a');
    { std::ofstream(run.container(), std::ios::binary | std::ios::app) << '\x1a'; }

    run.type("y");
    int status = run.end();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
    EXPECT_EQ(orphans.left_behind(), std::vector<std::string>{}) << "LibDsk's process";
    EXPECT_EQ(run.error_output(),
              "msdos: MSDOS_DRIVE_A=" + run.container() +
                  ": the container was changed by another program during the run; the file is "
                  "as it was\n"
                  "MEMO.TXT: Input/output error\r\n");
    EXPECT_SAME_BYTES(read_bytes(run.container()), changed);
    EXPECT_TRUE(fs::exists(run.folder() / "TMP" / memo_temp));
}

} // namespace
