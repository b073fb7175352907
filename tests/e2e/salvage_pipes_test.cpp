// salvage on descriptors that a row cannot make: in filter mode a reader that goes away before
// the text is out, a writer that never stops, and a standard input that salvage shares with
// whoever started it; and a question answered from a pipe that never ends.
#include <chrono>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utime.h>
#include <vector>

#include "drives.h"
#include "expect.h"
#include "host_runner.h"
#include "temp_file_builder.h"

namespace {

struct filter_run {
    std::string error;
    int status = -1; // the wait status
    bool ended = false;
    long long written = -1; // bytes the process wrote, all descriptors together; -1: unknown
};

// Waits up to `seconds` for `child` to end, leaving it to be reaped, and gives the bytes that
// it wrote in all as Linux counts them (wchar), or -1 when it did not end or is not told.
long long bytes_written_by(pid_t child, int seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        siginfo_t info{};
        if (waitid(P_PID, child, &info, WEXITED | WNOHANG | WNOWAIT) != 0)
            return -1;
        if (info.si_pid == child)
            break;
        if (std::chrono::steady_clock::now() > deadline)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::ifstream io("/proc/" + std::to_string(child) + "/io");
    for (std::string name; io >> name;) {
        long long value = -1;
        io >> value;
        if (name == "wchar:")
            return value;
    }
    return -1;
}

// Runs salvage with the arguments given (none: filter mode) on the descriptors given as
// standard input and output, and its standard error caught in a file of the scratch folder.
filter_run run_filter(int input, int output, const scratch_folder& scratch,
                      const std::vector<std::string>& arguments = {}) {
    std::string error_file = (scratch.path() / "stderr").string();
    pid_t child = fork();
    if (child == 0) {
        // A test runner may ignore SIGPIPE, and a program inherits that: here it must not.
        std::signal(SIGPIPE, SIG_DFL);
        unsetenv("TMP"); // the temp directory is the current one
        unsetenv("TEMP");
        int error = open(error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (chdir(scratch.path().c_str()) != 0 || error < 0 || dup2(input, 0) < 0 ||
            dup2(output, 1) < 0 || dup2(error, 2) < 0)
            _exit(126);
        std::string program = host_program("salvage");
        std::vector<char*> argv = {const_cast<char*>("salvage")};
        for (const std::string& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    filter_run run;
    run.written = bytes_written_by(child, 60);
    run.ended = wait_within(child, run.written < 0 ? 60 : 0, run.status);
    int fd = open(error_file.c_str(), O_RDONLY);
    char chunk[4096];
    for (ssize_t n; fd >= 0 && (n = read(fd, chunk, sizeof chunk)) > 0;)
        run.error.append(chunk, static_cast<size_t>(n));
    if (fd >= 0)
        close(fd);
    return run;
}

// `salvage < big.tmp | head -c5`: the write fails, salvage says so once and ends as always.
TEST(salvage_pipes, a_reader_that_goes_away_is_reported_once) {
    scratch_folder scratch;
    temp_file_builder big;
    std::vector<uint16_t> table;
    for (uint16_t b = 1; b <= 200; ++b) {
        table.push_back(b);
        big.raw_block(b, text_without_nul(1024, 'x'));
    }
    std::string temp_path = (scratch.path() / "big.tmp").string();
    big.table(table).write_sparse(temp_path);

    int input = open(temp_path.c_str(), O_RDONLY);
    int ends[2];
    ASSERT_TRUE(input >= 0 && pipe(ends) == 0);
    close(ends[0]);
    filter_run run = run_filter(input, ends[1], scratch);
    close(ends[1]);
    close(input);

    ASSERT_TRUE(run.ended);
    ASSERT_TRUE(WIFEXITED(run.status)) << "ended by signal " << WTERMSIG(run.status);
    EXPECT_EQ(0, WEXITSTATUS(run.status));
    EXPECT_EQ(visible("standard output: Input/output error\r\n"), visible(run.error));
}

// A header that lists the last block there can be, and then bytes without end: salvage reads
// up to that block and stops, with no more of the pipe kept than that.
TEST(salvage_pipes, an_endless_pipe_is_read_no_further_than_the_last_block) {
    scratch_folder scratch;
    std::string header = temp_file_builder().table({65535}).bytes().substr(0, 1024);
    std::string lines;
    for (int i = 0; i < 32768; ++i)
        lines += "y\n";

    int feed[2];
    ASSERT_EQ(0, pipe(feed));
    std::signal(SIGPIPE, SIG_IGN); // the writer's pipe breaks when salvage ends
    std::thread writer([&] {
        bool open =
            write(feed[1], header.data(), header.size()) == static_cast<ssize_t>(header.size());
        while (open)
            open = write(feed[1], lines.data(), lines.size()) > 0;
        close(feed[1]);
    });
    std::string output_path = (scratch.path() / "stdout").string();
    int output = open(output_path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(output, 0);
    filter_run run = run_filter(feed[0], output, scratch);
    close(feed[0]);
    writer.join();

    ASSERT_TRUE(run.ended) << "salvage read the pipe without end";
    ASSERT_TRUE(WIFEXITED(run.status));
    EXPECT_EQ(0, WEXITSTATUS(run.status));
    EXPECT_EQ("", run.error);
    std::string text;
    char chunk[4096];
    for (ssize_t n; (n = pread(output, chunk, sizeof chunk, static_cast<off_t>(text.size()))) > 0;)
        text.append(chunk, static_cast<size_t>(n));
    close(output);
    std::string expected;
    for (int i = 0; i < 512; ++i)
        expected += "y\r\n";
    EXPECT_EQ(expected, text);
}

// `yes x | salvage NOTES.TXT` with NOTES.TXT newer than its temp file: the question reads
// answer after answer from the pipe, and as salvage never positions it, none of them is
// copied anywhere. The answers end here, and the end is a q.
TEST(salvage_pipes, answers_read_from_a_pipe_are_copied_nowhere) {
    scratch_folder scratch;
    const std::string temp = temp_file_builder().table({1}).block(1, "text\n").bytes();
    write_bytes(scratch.path() / "zor70000.002", temp);
    write_bytes(scratch.path() / "NOTES.TXT", "old\n");
    struct utimbuf older {
        base_time(), base_time()
    }, newer{base_time() + 100, base_time() + 100};
    utime((scratch.path() / "zor70000.002").c_str(), &older);
    utime((scratch.path() / "NOTES.TXT").c_str(), &newer);
    std::string answers;
    for (int i = 0; i < 256 * 1024; ++i)
        answers += "x\n";

    int feed[2];
    ASSERT_EQ(0, pipe2(feed, O_CLOEXEC)); // salvage must not hold the writing end
    std::signal(SIGPIPE, SIG_IGN);
    std::thread writer([&] {
        for (size_t done = 0; done < answers.size();) {
            ssize_t n = write(feed[1], answers.data() + done, answers.size() - done);
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        close(feed[1]);
    });
    int output = open("/dev/null", O_WRONLY);
    ASSERT_GE(output, 0);
    filter_run run = run_filter(feed[0], output, scratch, {"NOTES.TXT"});
    close(feed[0]);
    close(output);
    writer.join();

    ASSERT_TRUE(run.ended);
    ASSERT_TRUE(WIFEXITED(run.status));
    EXPECT_EQ(0, WEXITSTATUS(run.status));
    EXPECT_EQ("", run.error);
    if (run.written < 0)
        GTEST_SKIP() << "Linux does not tell here what a process wrote (/proc/PID/io)";
    EXPECT_LT(run.written, 4096) << "bytes written by salvage, the question among them";
    EXPECT_EQ(read_bytes(scratch.path() / "NOTES.TXT"), "old\n");
    EXPECT_EQ(read_bytes(scratch.path() / "zor70000.002"), temp);
}

// `(salvage; cat) < file`: the parent's descriptor is left where MS-DOS leaves standard input,
// after the last read, which here is not the end of the file: the blocks are listed out of
// order, one runs past the end and one lies wholly beyond it.
TEST(salvage_pipes, standard_input_is_left_after_the_last_read) {
    struct shared_input_case {
        const char* label;
        std::vector<uint16_t> table;
        uint64_t size; // of the temp file
        off_t left_at;
    };
    const shared_input_case cases[] = {
        {"in order of the text, not of the file", {3, 1, 2}, 5 * 1024, 3 * 1024},
        {"the last block ends with the file", {2, 4}, 4 * 1024 + 100, 4 * 1024 + 100},
        {"the last block lies beyond the end", {2, 7}, 4 * 1024, 7 * 1024},
    };
    for (const shared_input_case& c : cases) {
        SCOPED_TRACE(c.label);
        scratch_folder scratch;
        temp_file_builder temp;
        for (uint16_t b = 1; b <= 4; ++b)
            temp.block(b, text_without_nul(900, static_cast<char>('a' + b)));
        temp.table(c.table).size(c.size);
        std::string temp_path = (scratch.path() / "in.tmp").string();
        temp.write_sparse(temp_path);
        int input = open(temp_path.c_str(), O_RDONLY);
        int output = open("/dev/null", O_WRONLY);
        ASSERT_TRUE(input >= 0 && output >= 0);
        filter_run run = run_filter(input, output, scratch);
        off_t left_at = lseek(input, 0, SEEK_CUR);
        close(input);
        close(output);
        ASSERT_TRUE(run.ended);
        ASSERT_TRUE(WIFEXITED(run.status));
        EXPECT_EQ(c.left_at, left_at);
    }
}

} // namespace
