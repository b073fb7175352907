// Another program writing the image while a program runs on it: salvage waits at its question
// while mcopy (which takes no lock) copies a file into the same image, and the answer then
// recovers the text around it, as MS-DOS rereads a disk after a media change. And the image is
// held with both kinds of lock that other programs take: flock, and the OFD lock (QEMU's). And
// LibDsk's process, which lives as long as a program on a container, holds none of its files.
#include <cerrno>
#include <chrono>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <poll.h>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "container_image.h"
#include "drives.h"
#include "expect.h"
#include "fat_image.h"
#include "host_runner.h"
#include "image_drives.h"
#include "io_sys_image.h"
#include "salvage_question.h"
#include "same_bytes.h"
#include "temp_file_builder.h"

namespace {

const std::string letter =
    temp_file_builder().table({1, 2}).block(1, "Dear Sir,\n").block(2, "thanks.\n").bytes();
const std::string letter_text = "Dear Sir,\r\nthanks.\r\n";

// A program run on the image as drive C, its standard input and output through pipes that the
// test holds, and `inherited` more descriptors open on /dev/null after them, as a shell may
// pass.
class program_on_image {
  public:
    program_on_image(const std::string& program, const std::vector<std::string>& arguments,
                     const std::string& image, int inherited = 0) {
        int in[2], out[2], error[2];
        if (pipe(in) != 0 || pipe(out) != 0 || pipe(error) != 0)
            throw std::runtime_error("pipe failed");
        child_ = fork();
        if (child_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            dup2(error[1], 2);
            for (int fd : {in[0], in[1], out[0], out[1], error[0], error[1]})
                close(fd);
            for (int fd = 3; fd < 3 + inherited; ++fd)
                dup2(open("/dev/null", O_RDONLY), fd);
            std::string path = host_program(program);
            std::string drive = "MSDOS_DRIVE_C=" + image;
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (const std::string& a : arguments)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            char* envp[] = {drive.data(), const_cast<char*>("MSDOS_CURRENT_DRIVE=C"), nullptr};
            execve(path.c_str(), argv.data(), envp);
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        close(error[1]);
        input_ = in[1];
        output_ = out[0];
        error_ = error[0];
    }
    ~program_on_image() {
        for (int fd : {input_, output_, error_})
            if (fd >= 0)
                close(fd);
        if (child_ > 0 && !ended_) {
            kill(child_, SIGKILL);
            waitpid(child_, nullptr, 0);
        }
    }

    // Standard output up to and with `text`, or all there was when it did not come in time.
    std::string output_until(const std::string& text) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (seen_.find(text) == std::string::npos &&
               std::chrono::steady_clock::now() < deadline) {
            struct pollfd p {
                output_, POLLIN, 0
            };
            if (poll(&p, 1, 100) <= 0)
                continue;
            char chunk[4096];
            ssize_t n = read(output_, chunk, sizeof chunk);
            if (n <= 0)
                break;
            seen_.append(chunk, static_cast<size_t>(n));
        }
        return seen_;
    }
    void type(const std::string& keys) {
        if (write(input_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()))
            throw std::runtime_error("cannot type");
    }
    pid_t pid() const { return child_; }
    // Its exit status, its standard error.
    int wait(std::string& error) {
        close(input_);
        input_ = -1;
        int status = 0;
        bool in_time = wait_within(child_, 20, status);
        ended_ = true;
        char chunk[4096];
        for (ssize_t n; (n = read(error_, chunk, sizeof chunk)) > 0;)
            error.append(chunk, static_cast<size_t>(n));
        return in_time && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

  private:
    pid_t child_ = -1;
    bool ended_ = false;
    int input_ = -1;
    int output_ = -1;
    int error_ = -1;
    std::string seen_;
};

// An image with an older temp file and a newer lost file, so that salvage asks.
std::unique_ptr<scratch_image> image_that_asks() {
    auto image = std::make_unique<scratch_image>(image_kind_of_size(360));
    drive_file lost{"NOTES.TXT", "old text\r\n", 0x20, false, 0};
    drive_file temp{"zor70000.002", letter, 0x20, false, -100};
    fill_image(*image, {lost, temp});
    return image;
}

// salvage asks on `image`; `copy` copies X.TXT (several clusters, which take the clusters the
// recovery would take next) into it meanwhile; then the answer recovers the text around it
// and leaves the image clean.
void expect_copy_kept(scratch_image& image, const std::function<void(const std::string&)>& copy) {
    program_on_image salvage("salvage", {"NOTES.TXT"}, image.path());
    ASSERT_NE(salvage.output_until("--> ").find("--> "), std::string::npos)
        << visible(salvage.output_until("--> "));
    std::string copied = text_without_nul(5000, 'x');
    copy(copied);
    salvage.type("y\n");
    std::string error;
    EXPECT_EQ(salvage.wait(error), 0);
    EXPECT_EQ(error, "");
    EXPECT_EQ(image.fsck_report(), "");
    for (uint32_t c = 1; c < image.fat_count(); ++c)
        EXPECT_SAME_BYTES(image.fat_copy(c), image.fat_copy(0)) << "FAT copy " << c << " differs";
    EXPECT_SAME_BYTES(image.contents("::/X.TXT"), copied) << "X.TXT changed";
    EXPECT_EQ(image.contents("::/NOTES.TXT"), letter_text);
    EXPECT_NE(image.mtools("mdir", "-a ::/ZOR70000.002").status, 0) << "the temp file is kept";
}

TEST(another_writer, a_copy_into_the_image_while_salvage_asks_is_kept) {
    std::unique_ptr<scratch_image> image = image_that_asks();
    expect_copy_kept(*image, [&](const std::string& copied) { image->put("::/X.TXT", copied); });
}

// ext4 with 128-byte inodes, which keep a file's times to the second, on a loop device: the
// file clock of ext3, of many network shares, and of ext4 made so. Needs root and a loop
// device; without them `why_not` says what failed.
class coarse_clock_folder {
  public:
    coarse_clock_folder() {
        char pattern[] = "/tmp/coarse-clock-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        base_ = pattern;
        std::string file = shell_quoted(base_ + "/fs");
        std::string point = shell_quoted(path());
        tool_result made =
            run_tool("truncate -s 8M " + file + " && mkfs.ext4 -q -F -I 128 " + file +
                     " 2>&1 && mkdir " + point + " && mount -o loop " + file + " " + point);
        mounted_ = made.status == 0;
        if (!mounted_)
            why_not_ = made.output;
    }
    ~coarse_clock_folder() {
        if (mounted_)
            run_tool("umount " + shell_quoted(path()));
        std::filesystem::remove_all(base_);
    }
    std::string path() const { return base_ + "/mounted"; }
    bool mounted() const { return mounted_; }
    const std::string& why_not() const { return why_not_; }

  private:
    std::string base_;
    bool mounted_ = false;
    std::string why_not_;
};

struct file_times {
    struct timespec modified, changed;
    bool operator==(const file_times& o) const {
        return modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
               changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
    }
};

file_times times_of(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        throw std::runtime_error("cannot stat " + path);
    return {st.st_mtim, st.st_ctim};
}

// On a file system that keeps times to the second, salvage starting and mcopy writing within
// one second leave the image's size and times as salvage found them: the change is still seen
// in the sectors themselves, and mcopy's file is kept.
TEST(another_writer, a_copy_that_the_file_clock_cannot_show_is_kept) {
    coarse_clock_folder coarse;
    if (!coarse.mounted())
        GTEST_SKIP() << "no ext4 with 128-byte inodes on a loop device: " << coarse.why_not();
    const char* tmpdir = std::getenv("TMPDIR");
    std::string saved = tmpdir != nullptr ? tmpdir : "";
    // Whole runs until one fits in a second: the case is the copy that the clock misses.
    for (int attempt = 0; attempt < 10; ++attempt) {
        setenv("TMPDIR", coarse.path().c_str(), 1);
        std::unique_ptr<scratch_image> image = image_that_asks();
        tmpdir != nullptr ? setenv("TMPDIR", saved.c_str(), 1) : unsetenv("TMPDIR");
        struct timespec now {};
        do {
            usleep(10000);
            clock_gettime(CLOCK_REALTIME, &now);
        } while (now.tv_nsec > 50000000);
        ASSERT_EQ(utimensat(AT_FDCWD, image->path().c_str(), nullptr, 0), 0);
        file_times before = times_of(image->path());
        bool unseen = false;
        expect_copy_kept(*image, [&](const std::string& copied) {
            image->put("::/X.TXT", copied);
            unseen = times_of(image->path()) == before;
        });
        if (unseen || HasFailure())
            return;
    }
    GTEST_SKIP() << "no run of salvage and mcopy fitted in one second";
}

// A write lock of the whole file, as this test's process would take it: refused while the
// image is held.
bool image_locked_elsewhere(const std::string& path) {
    int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    bool refused = fcntl(fd, F_OFD_SETLK, &lock) != 0 && (errno == EAGAIN || errno == EACCES);
    close(fd);
    return refused;
}

TEST(another_writer, the_image_holds_an_ofd_lock_while_the_program_runs) {
    std::unique_ptr<scratch_image> image = image_that_asks();
    program_on_image salvage("salvage", {"NOTES.TXT"}, image->path());
    ASSERT_NE(salvage.output_until("--> ").find("--> "), std::string::npos);
    EXPECT_TRUE(image_locked_elsewhere(image->path()));
    salvage.type("q\n");
    std::string error;
    EXPECT_EQ(salvage.wait(error), 0);
    EXPECT_FALSE(image_locked_elsewhere(image->path()));
}

// QEMU takes OFD locks on single bytes of an image it has open.
TEST(another_writer, an_image_that_another_program_holds_with_an_ofd_lock_is_refused) {
    std::unique_ptr<scratch_image> image = image_that_asks();
    int fd = open(image->path().c_str(), O_RDONLY | O_CLOEXEC);
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 100;
    lock.l_len = 1;
    ASSERT_EQ(fcntl(fd, F_OFD_SETLK, &lock), 0);
    program_on_image bootmender("bootmender", {}, image->path());
    std::string error;
    EXPECT_EQ(bootmender.wait(error), 2);
    EXPECT_EQ(error, "msdos: MSDOS_DRIVE_C=" + image->path() +
                         ": the image is in use by another program\n");
    close(fd);
}

// Where the symbolic link `path` points, or nothing.
std::string link_of(const std::string& path) {
    char link[PATH_MAX];
    ssize_t n = readlink(path.c_str(), link, sizeof link);
    return n > 0 ? std::string(link, static_cast<size_t>(n)) : "";
}

// The processes other than this one with a descriptor whose link reads `target` (a path, or a
// pipe as "pipe:[inode]"), and those whose parent is `parent`.
struct process_scan {
    std::set<pid_t> holders;
    std::set<pid_t> children;
};

process_scan scan_processes(const std::string& target, pid_t parent) {
    process_scan found;
    DIR* proc = opendir("/proc");
    for (dirent* e; proc != nullptr && (e = readdir(proc)) != nullptr;) {
        pid_t pid = static_cast<pid_t>(std::atoi(e->d_name));
        if (pid <= 0 || pid == getpid())
            continue;
        std::string stat_line;
        std::getline(std::ifstream("/proc/" + std::to_string(pid) + "/stat"), stat_line);
        // pid (name) state ppid ...: the name may hold spaces, not a closing parenthesis last.
        size_t after_name = stat_line.rfind(')');
        if (after_name != std::string::npos &&
            std::atoi(stat_line.c_str() + after_name + 4) == parent)
            found.children.insert(pid);
        std::string fds = "/proc/" + std::to_string(pid) + "/fd";
        DIR* dir = opendir(fds.c_str());
        for (dirent* fd; dir != nullptr && (fd = readdir(dir)) != nullptr;) {
            if (link_of(fds + "/" + fd->d_name) == target)
                found.holders.insert(pid);
        }
        if (dir != nullptr)
            closedir(dir);
    }
    if (proc != nullptr)
        closedir(proc);
    return found;
}

// While salvage asks on an IMD drive, LibDsk's process is there, and holds neither the
// container (its locks would outlive the program) nor the pipe to salvage's caller (who would
// wait for its end until that process ended too). Descriptors that salvage inherits put its
// own where LibDsk's process does not use the same numbers.
TEST(libdsk_process, holds_none_of_the_program_s_files) {
    std::unique_ptr<scratch_image> image = image_that_asks();
    std::string container = image->folder() + "/disk.imd";
    write_bytes(container,
                container_of(read_bytes(image->path()), diskette_360k_shape, container_kind::imd));
    program_on_image salvage("salvage", {"NOTES.TXT"}, container, 4);
    ASSERT_NE(salvage.output_until("--> ").find("--> "), std::string::npos);

    std::string output = link_of("/proc/" + std::to_string(salvage.pid()) + "/fd/1");
    ASSERT_EQ(output.rfind("pipe:", 0), 0u) << output;
    process_scan by_container =
        scan_processes(std::filesystem::canonical(container).string(), salvage.pid());
    process_scan by_pipe = scan_processes(output, salvage.pid());
    EXPECT_EQ(by_container.children.size(), 1u) << "LibDsk's process";
    EXPECT_EQ(by_container.holders, std::set<pid_t>{salvage.pid()});
    EXPECT_EQ(by_pipe.holders, std::set<pid_t>{salvage.pid()});

    salvage.type("q\n");
    std::string error;
    EXPECT_EQ(salvage.wait(error), 0);
    EXPECT_EQ(error, "");
}

// Another program writes the container while the new one is made and confirmed: strace holds
// the program for three seconds once the new file is named, right before the rename, and the
// other program rewrites the container then. Its write is kept and the write-back refused, the
// new file gone; IO.SYS's close, which asked for the write-back, fails with it.
TEST(another_writer, a_write_of_the_container_while_it_is_written_back_is_kept) {
    if (access("/usr/bin/strace", X_OK) != 0)
        GTEST_SKIP() << "strace is not installed";
    scratch_image made(image_kind_of_size(360));
    made.put("::/IO.SYS", io_sys_image(0x2400, {unpatched_at(offset_205)}));
    std::string container = made.folder() + "/pc.imd";
    write_bytes(container,
                container_of(read_bytes(made.path()), diskette_360k_shape, container_kind::imd));
    std::string theirs = read_bytes(container);

    scenario s = on_image_as_drive_a("bootmender_on_a_container", "bootmender", container);
    s.version = "2.05";
    s.run_as = {"/usr/bin/strace",
                "-o",
                "/dev/null",
                "-e",
                "trace=linkat",
                "-e",
                "inject=linkat:delay_exit=3000000"};
    scratch_folder scratch;
    outcome got;
    std::thread run([&] { got = run_on_host(s, scratch.path()); });
    bool seen = false;
    for (int wait = 0; wait < 4000 && !seen; ++wait) {
        for (const auto& e : std::filesystem::directory_iterator(made.folder()))
            seen = seen || e.path().extension() == ".new";
        if (!seen)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (seen)
        write_bytes(container, theirs);
    run.join();
    ASSERT_TRUE(seen) << "the new file was never named";

    EXPECT_EQ(got.error, "msdos: MSDOS_DRIVE_A=" + container +
                             ": the container was changed by another program during the run; "
                             "the file is as it was\n"
                             "\r\n DOS error code: 31\r\n  from function: 3E Close\r\n\r\n"
                             "\\IO.SYS\r\nDOS error while closing IO.SYS.\r\n");
    EXPECT_EQ(got.status, 2);
    EXPECT_SAME_BYTES(read_bytes(container), theirs);
    for (const auto& e : std::filesystem::directory_iterator(made.folder()))
        EXPECT_NE(e.path().extension(), ".new") << e.path();
}

} // namespace
