// Both programs on a folder drive while another process swaps names on it for symbolic links
// that lead out of the drive (renameat2 with RENAME_EXCHANGE), as fast as it can: a file the
// program writes or deletes, the temp file, and a folder on the way to them. Whatever the
// program does meanwhile, nothing outside the drive may change.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "drives.h"
#include "host_runner.h"
#include "io_sys_image.h"
#include "temp_file_builder.h"

namespace fs = std::filesystem;

namespace {

constexpr auto time_per_program = std::chrono::milliseconds(2000);

const std::string letter =
    temp_file_builder().table({1, 2}).block(1, "Dear Sir,\n").block(2, "thanks.\n").bytes();

// What a host entry is, as far as a program could have changed it.
std::string state_of(const fs::path& p) {
    struct stat st;
    if (lstat(p.c_str(), &st) != 0)
        return "gone";
    std::string state = std::to_string(st.st_mode) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
                        std::to_string(st.st_mtim.tv_nsec);
    if (S_ISLNK(st.st_mode))
        return state + " -> " + fs::read_symlink(p).string();
    char attributes[64] = {};
    if (getxattr(p.c_str(), "user.DOSATTRIB", attributes, sizeof attributes - 1) > 0)
        state += std::string(" ") + attributes;
    if (S_ISREG(st.st_mode))
        state += " " + read_bytes(p);
    return state;
}

// Every entry under `root` but the drive's own folder, with its state.
std::map<std::string, std::string> outside_of(const fs::path& root, const fs::path& drive) {
    std::map<std::string, std::string> entries{{root.string(), state_of(root)}};
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        if (it->path() == drive) {
            it.disable_recursion_pending();
            continue;
        }
        entries[it->path().string()] = state_of(it->path());
    }
    return entries;
}

// Swaps each pair of names on the drive, over and over, until stopped. The test takes `lock`
// to lay the drive out again between runs, with every pair as it was laid out.
class exchanger {
  public:
    explicit exchanger(std::vector<std::pair<fs::path, fs::path>> pairs)
        : pairs_(std::move(pairs)), swapped_(pairs_.size(), false), worker_([this] { run(); }) {}
    ~exchanger() {
        stop_ = true;
        worker_.join();
        hold();
    }
    // Every pair back in its place, and held there while the object lives.
    std::unique_lock<std::mutex> hold() {
        std::unique_lock<std::mutex> held(lock_);
        for (size_t i = 0; i < pairs_.size(); ++i)
            if (swapped_[i])
                exchange(i);
        return held;
    }
    unsigned long exchanges() const { return exchanges_; }

  private:
    void exchange(size_t i) {
        if (renameat2(AT_FDCWD, pairs_[i].first.c_str(), AT_FDCWD, pairs_[i].second.c_str(),
                      RENAME_EXCHANGE) == 0) {
            swapped_[i] = !swapped_[i];
            ++exchanges_;
        }
    }
    void run() {
        while (!stop_) {
            std::lock_guard<std::mutex> held(lock_);
            for (size_t i = 0; i < pairs_.size(); ++i)
                exchange(i);
        }
    }

    std::vector<std::pair<fs::path, fs::path>> pairs_;
    std::vector<bool> swapped_;
    std::mutex lock_;
    std::atomic<bool> stop_{false};
    std::atomic<unsigned long> exchanges_{0};
    std::thread worker_;
};

// Runs `program` with drive C at `drive`, its working folder, and the output thrown away.
void run_program(const std::string& program, const std::vector<std::string>& arguments,
                 const fs::path& drive, const std::vector<std::string>& settings) {
    std::vector<std::string> env = settings;
    env.push_back("MSDOS_DRIVE_C=" + drive.string());
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    pid_t child = start_quietly(drive, host_program(program), words, env);
    int status = 0;
    ASSERT_TRUE(wait_within(child, 30, status)) << program << " did not end";
}

class folder_race : public testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(drive_ / "SUB");
        fs::create_directories(outside_ / "SUB");
        for (const char* name :
             {"NOTES.TXT", "zor70000.002", "IO.SYS", "SUB/NOTES.TXT", "SUB/zor70000.002"})
            write_bytes(outside_ / name, std::string("outside ") + name);
        // Links that leave the drive by a relative path and by an absolute one.
        fs::create_symlink("../outside/NOTES.TXT", drive_ / "L1");
        fs::create_symlink(outside_ / "zor70000.002", drive_ / "L2");
        fs::create_symlink("../outside/IO.SYS", drive_ / "L3");
        fs::create_symlink("../outside/SUB", drive_ / "L4");
        before_ = outside_of(scratch_.path(), drive_);
    }

    // Runs the program again and again for a while, the drive laid out afresh before each run.
    template <typename Lay_out>
    void race(const std::string& program, const std::vector<std::string>& arguments,
              const std::vector<std::string>& settings, Lay_out lay_out) {
        exchanger swaps({{drive_ / "NOTES.TXT", drive_ / "L1"},
                         {drive_ / "zor70000.002", drive_ / "L2"},
                         {drive_ / "IO.SYS", drive_ / "L3"},
                         {drive_ / "SUB", drive_ / "L4"}});
        auto end = std::chrono::steady_clock::now() + time_per_program;
        int runs = 0;
        while (std::chrono::steady_clock::now() < end) {
            {
                std::unique_lock<std::mutex> held = swaps.hold();
                lay_out();
            }
            run_program(program, arguments, drive_, settings);
            ++runs;
        }
        EXPECT_GT(runs, 0);
        EXPECT_GT(swaps.exchanges(), 0UL);
    }

    void expect_outside_unchanged() {
        std::map<std::string, std::string> after = outside_of(scratch_.path(), drive_);
        for (const auto& [path, state] : before_)
            EXPECT_EQ(after[path], state) << path;
        EXPECT_EQ(after.size(), before_.size());
    }

    scratch_folder scratch_;
    fs::path drive_ = scratch_.path() / "C";
    fs::path outside_ = scratch_.path() / "outside";
    std::map<std::string, std::string> before_;
};

TEST_F(folder_race, salvage_changes_nothing_outside_the_drive) {
    race("salvage", {"NOTES.TXT"}, {}, [this] {
        fs::remove(drive_ / "NOTES.TXT");
        write_bytes(drive_ / "zor70000.002", letter);
    });
    race("salvage", {"SUB\\NOTES.TXT"}, {"TMP=C:\\SUB"}, [this] {
        fs::remove(drive_ / "SUB/NOTES.TXT");
        write_bytes(drive_ / "SUB/zor70000.002", letter);
    });
    expect_outside_unchanged();
}

TEST_F(folder_race, bootmender_changes_nothing_outside_the_drive) {
    race("bootmender", {}, {"MSDOS_VERSION=2.11"}, [this] {
        fs::path io_sys = drive_ / "IO.SYS";
        if (fs::exists(io_sys))
            set_host_attributes(io_sys, 0x20);
        write_bytes(io_sys, io_sys_image(0x1A00, {unpatched_at(offset_211)}));
        set_host_attributes(io_sys, 0x07);
    });
    expect_outside_unchanged();
}

} // namespace
