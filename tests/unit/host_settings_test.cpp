// The host's settings: MSDOS_DRIVE_A to _Z, MSDOS_CURRENT_DRIVE and MSDOS_VERSION, and a
// malformed MSDOS_FAIL_CALL at start.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "fat_image.h"
#include "host/host_dos.h"
#include "same_bytes.h"

// Exercises load_settings in two ways: directly, comparing the host_settings and the problem text
// it gives back, and through run_probe, which starts the probe as a child process and collects its
// exit status, output and error text. Both take their input from the environment and the working
// folder, so a test first calls set() and changes folder, then loads or runs. Refused values come
// from one table that feeds a parameterized test, and a derived fixture adds a disk image as drive
// A. As environment and working folder belong to the whole process, each test must restore them
// and two tests cannot share a process at the same time.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// Every MSDOS_* variable cleared for the test and put back after it, and the working folder
// kept; a scratch folder with C, C/DOCS/OLD and a plain file.
class host_settings_test : public testing::Test {
  protected:
    // Copies the caller's MSDOS_* entries before clearing them: once clear_settings has run,
    // saved_ is the only record TearDown can restore from.
    void SetUp() override {
        for (char** e = environ; *e != nullptr; ++e)
            if (std::strncmp(*e, "MSDOS_", 6) == 0)
                saved_.push_back(*e);
        clear_settings();
        working_ = fs::current_path();
        std::string pattern = (fs::temp_directory_path() / "host_settings_XXXXXX").string();
        // mkdtemp writes the chosen name over the six X's in place, so it needs a writable buffer,
        // and `pattern` names the new folder afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        // Symbolic links are resolved here because the tests compare paths as text: the current
        // path comes back without links, and would differ from an unresolved scratch path under a
        // linked temp folder.
        scratch_ = fs::canonical(pattern);
        fs::create_directories(scratch_ / "C/DOCS/OLD");
        fs::create_directories(scratch_ / "A");
        // The file is created and closed without a write, so it stays at 0 bytes; the case
        // empty_file_for_image depends on that.
        std::FILE* f = std::fopen((scratch_ / "plain.txt").c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    // Clears first, so that variables a test added, which saved_ does not hold, do not outlive it;
    // then the saved entries are set again.
    void TearDown() override {
        clear_settings();
        for (const std::string& entry : saved_) {
            // Split at the first '=', since a value may hold more of them: MSDOS_X=a=b gives the
            // name MSDOS_X and the value a=b.
            size_t equals = entry.find('=');
            setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
        }
        // A test may have moved into the scratch folder, so the old working folder is entered
        // again before the removal. The error_code forms do not throw, so a failed clean-up does
        // not turn into a failed test.
        std::error_code ignored;
        fs::current_path(working_, ignored);
        fs::remove_all(scratch_, ignored);
    }

    // Names are collected first and removed in a second pass, because unsetenv changes the very
    // array that environ walks; removing during the walk could skip entries.
    static void clear_settings() {
        std::vector<std::string> names;
        for (char** e = environ; *e != nullptr; ++e)
            if (std::strncmp(*e, "MSDOS_", 6) == 0)
                names.push_back(std::string(*e).substr(0, std::string(*e).find('=')));
        for (const std::string& name : names)
            unsetenv(name.c_str());
    }

    // "$S" in a value stands for the scratch folder.
    void set(const std::string& name, std::string value) {
        // Searches from the start again after each replacement, so the loop ends only if the
        // scratch path itself holds no "$S".
        for (size_t at; (at = value.find("$S")) != std::string::npos;)
            value.replace(at, 2, scratch_.string());
        // The 1 lets a new value replace an old one. refused_setting needs it, as several rows set
        // MSDOS_DRIVE_C again after the test has given it a good folder.
        setenv(name.c_str(), value.c_str(), 1);
    }

    // Whole entries in the form NAME=value, copied out of environ.
    std::vector<std::string> saved_;
    fs::path working_;
    fs::path scratch_;
};

// One setting that load_settings must refuse. `problem` is the beginning of the expected message
// and need not be all of it; "$S" is replaced in both `value` and `problem`.
struct bad_setting {
    const char* label;
    const char* name;
    const char* value;
    const char* problem;
};

// Test listings name a case by its label.
void PrintTo(const bad_setting& c, std::ostream* os) {
    *os << c.label;
}

// Each row is laid over a good base of drives A and C, so a row about C replaces a good mapping,
// and a row that needs an unmapped drive names D. Labels become test names: they must be unique
// and hold only letters, digits and underscores.
const bad_setting bad_settings[] = {
    {"letter_is_a_digit", "MSDOS_DRIVE_1", "$S/C", "MSDOS_DRIVE_1 names no drive letter"},
    {"letter_in_lower_case", "MSDOS_DRIVE_c", "$S/C", "MSDOS_DRIVE_c names no drive letter"},
    {"two_letters", "MSDOS_DRIVE_CD", "$S/C", "MSDOS_DRIVE_CD names no drive letter"},
    {"no_letter", "MSDOS_DRIVE_", "$S/C", "MSDOS_DRIVE_ names no drive letter"},
    {"missing_folder", "MSDOS_DRIVE_C", "$S/missing", "MSDOS_DRIVE_C=$S/missing does not exist"},
    {"device_for_folder", "MSDOS_DRIVE_C", "/dev/null",
     "MSDOS_DRIVE_C=/dev/null is not a folder or a disk image file"},
    {"empty_file_for_image", "MSDOS_DRIVE_C", "$S/plain.txt",
     "MSDOS_DRIVE_C=$S/plain.txt: the file is too small to be a disk image"},
    {"empty_folder", "MSDOS_DRIVE_C", "", "MSDOS_DRIVE_C= does not exist"},
    {"current_drive_not_a_letter", "MSDOS_CURRENT_DRIVE", "C:", "MSDOS_CURRENT_DRIVE=C: is not"},
    {"current_drive_unmapped", "MSDOS_CURRENT_DRIVE", "D", "the current drive D: is not mapped"},
    {"version_without_minor", "MSDOS_VERSION", "5", "MSDOS_VERSION=5 is not a version"},
    {"version_with_empty_minor", "MSDOS_VERSION", "5.", "MSDOS_VERSION=5. is not a version"},
    {"version_with_empty_major", "MSDOS_VERSION", ".50", "MSDOS_VERSION=.50 is not a version"},
    {"version_with_letters", "MSDOS_VERSION", "x.10", "MSDOS_VERSION=x.10 is not a version"},
    {"version_minor_too_long", "MSDOS_VERSION", "3.100", "MSDOS_VERSION=3.100 is not a version"},
    {"version_major_too_big", "MSDOS_VERSION", "256.0", "MSDOS_VERSION=256.0 is not a version"},
    {"version_with_three_parts", "MSDOS_VERSION", "3.1.2", "MSDOS_VERSION=3.1.2 is not a version"},
    {"version_signed", "MSDOS_VERSION", "-3.10", "MSDOS_VERSION=-3.10 is not a version"},
    {"read_only_not_letters", "MSDOS_READ_ONLY", "A,C",
     "MSDOS_READ_ONLY=A,C is not a list of drive letters (such as A or AC)"},
    {"read_only_unmapped", "MSDOS_READ_ONLY", "AD",
     "MSDOS_READ_ONLY names drive D:, which is not mapped (MSDOS_DRIVE_D)"},
    {"partition_letter_is_a_digit", "MSDOS_PARTITION_1", "1",
     "MSDOS_PARTITION_1 names no drive letter (A to Z)"},
    {"partition_without_letter", "MSDOS_PARTITION_", "1",
     "MSDOS_PARTITION_ names no drive letter (A to Z)"},
    {"partition_0", "MSDOS_PARTITION_C", "0",
     "MSDOS_PARTITION_C=0 is not a partition number (1 to 255)"},
    {"partition_256", "MSDOS_PARTITION_C", "256",
     "MSDOS_PARTITION_C=256 is not a partition number (1 to 255)"},
    {"partition_too_many_digits", "MSDOS_PARTITION_C", "0005",
     "MSDOS_PARTITION_C=0005 is not a partition number (1 to 255)"},
    {"partition_signed", "MSDOS_PARTITION_C", "+5",
     "MSDOS_PARTITION_C=+5 is not a partition number (1 to 255)"},
    {"partition_empty", "MSDOS_PARTITION_C", "",
     "MSDOS_PARTITION_C= is not a partition number (1 to 255)"},
    {"partition_of_a_folder", "MSDOS_PARTITION_C", "1",
     "MSDOS_PARTITION_C=1 names drive C:, which is a folder, not a disk image"},
    {"partition_of_an_unmapped_drive", "MSDOS_PARTITION_D", "5",
     "MSDOS_PARTITION_D=5 names drive D:, which is not mapped (MSDOS_DRIVE_D)"},
};

// Joins the fixture with the parameter source, so SetUp and TearDown run around each row and no
// row sees another's variables.
class refused_setting : public host_settings_test,
                        public testing::WithParamInterface<bad_setting> {};

TEST_P(refused_setting, names_the_problem_and_leaves_the_settings_alone) {
    const bad_setting& c = GetParam();
    set("MSDOS_DRIVE_A", "$S/A");
    set("MSDOS_DRIVE_C", "$S/C");
    set(c.name, c.value);
    host_settings s{};
    // A marker at index 25, the letter Z, which no row sets: a load that emptied or rewrote the
    // drives before it met the problem would lose it.
    s.drive_path[25] = "kept";
    std::string problem;
    EXPECT_FALSE(load_settings(s, problem));
    std::string expected = c.problem;
    for (size_t at; (at = expected.find("$S")) != std::string::npos;)
        expected.replace(at, 2, scratch_.string());
    // Compares just the first expected.size() characters, which lets a row stop early, as
    // "MSDOS_CURRENT_DRIVE=C: is not" does. On a mismatch the whole message is printed.
    EXPECT_EQ(problem.compare(0, expected.size(), expected), 0) << problem;
    EXPECT_EQ(problem.find('\n'), std::string::npos);
    EXPECT_EQ(s.drive_path[25], "kept");
}

INSTANTIATE_TEST_SUITE_P(host, refused_setting, testing::ValuesIn(bad_settings),
                         [](const testing::TestParamInfo<bad_setting>& info) {
                             return std::string(info.param.label);
                         });

TEST_F(host_settings_test, without_settings_drive_c_is_the_working_folder) {
    fs::current_path(scratch_ / "C/DOCS");
    host_settings s{};
    std::string problem;
    ASSERT_TRUE(load_settings(s, problem)) << problem;
    // Drives are indexed from 0 for A, so 2 is C and 25 is Z.
    EXPECT_EQ(s.drive_path[2], (scratch_ / "C/DOCS").string());
    for (int d = 0; d < 26; ++d) {
        if (d != 2) {
            EXPECT_TRUE(s.drive_path[d].empty()) << d;
        }
    }
    EXPECT_EQ(s.current_drive, 2);
    // The working folder is itself the root of drive C here, so nothing is left over for the
    // current directory but the root.
    EXPECT_EQ(s.current_directory, "\\");
    EXPECT_EQ(s.major_version, 5);
    EXPECT_EQ(s.minor_version, 0);
}

// Loads twice into the same struct, so the second load must also replace the drive, directory and
// version that the first one left there.
TEST_F(host_settings_test, drives_current_drive_version_and_directory) {
    set("MSDOS_DRIVE_A", "$S/A");
    set("MSDOS_DRIVE_C", "$S/C/DOCS/..");
    set("MSDOS_CURRENT_DRIVE", "c");
    set("MSDOS_VERSION", "3.1");
    fs::current_path(scratch_ / "C/DOCS/OLD");
    host_settings s{};
    std::string problem;
    ASSERT_TRUE(load_settings(s, problem)) << problem;
    EXPECT_EQ(s.drive_path[0], (scratch_ / "A").string());
    // The setting was "$S/C/DOCS/..", so the stored path has its ".." resolved.
    EXPECT_EQ(s.drive_path[2], (scratch_ / "C").string());
    // The setting was a lower-case "c": this value is taken in either case, while a lower-case
    // letter in the name MSDOS_DRIVE_c is refused.
    EXPECT_EQ(s.current_drive, 2);
    // The working folder $S/C/DOCS/OLD without the drive's root $S/C leaves DOCS/OLD, written with
    // backslashes.
    EXPECT_EQ(s.current_directory, "\\DOCS\\OLD");
    EXPECT_EQ(s.major_version, 3);
    // A single minor digit counts tens: "3.1" means 3.10, so minor is 10 and not 1. Two digits are
    // taken as they stand, as "2.11" shows below.
    EXPECT_EQ(s.minor_version, 10);

    set("MSDOS_CURRENT_DRIVE", "A");
    set("MSDOS_VERSION", "2.11");
    ASSERT_TRUE(load_settings(s, problem)) << problem;
    EXPECT_EQ(s.current_drive, 0);
    EXPECT_EQ(s.current_directory, "\\"); // the working folder is not on drive A
    EXPECT_EQ(s.major_version, 2);
    EXPECT_EQ(s.minor_version, 11);
}

// What one run of the probe left behind. `status` is the exit code, or -1 when the child did not
// exit by itself, for example when a signal ended it.
struct run_result {
    int status;
    std::string output;
    std::string error;
};

// Reads until read() gives 0 at the end of the file or a negative number on an error. On a pipe it
// therefore returns only after every copy of the write end has been closed.
std::string read_all(int fd) {
    std::string bytes;
    char chunk[512];
    for (ssize_t n; (n = read(fd, chunk, sizeof chunk)) > 0;)
        bytes.append(chunk, static_cast<size_t>(n));
    return bytes;
}

// Runs the start-up probe with the environment as it now is.
run_result run_probe() {
    int out[2], err[2];
    EXPECT_EQ(pipe(out), 0);
    EXPECT_EQ(pipe(err), 0);
    // The child inherits the environment and the working folder, which is how set() and
    // fs::current_path reach the probe.
    pid_t child = fork();
    if (child == 0) {
        dup2(out[1], 1);
        dup2(err[1], 2);
        close(out[0]);
        close(err[0]);
        // A pending alarm is kept across execl, so the limit holds for the probe itself; the
        // default action of its signal ends the process, which shows as status -1.
        alarm(10); // a start that waits for ever ends the probe instead of the test
        execl(HOST_START_PROBE, "probe", static_cast<char*>(nullptr));
        // Reached only if execl fails. _exit leaves out the exit handlers and buffered output that
        // fork copied from the test program, and 127 differs from the 2 and 3 that the tests
        // expect.
        _exit(127);
    }
    // The parent has to close its own write ends, or read_all would wait for an end of file that
    // cannot come.
    close(out[1]);
    close(err[1]);
    run_result result{};
    // Output is read to its end before the error text, which relies on the probe writing less to
    // its error stream than a pipe can hold.
    result.output = read_all(out[0]);
    result.error = read_all(err[0]);
    close(out[0]);
    close(err[0]);
    int status = 0;
    // Waits after both pipes have been drained, as a child blocked on a full pipe would not exit.
    // This also reaps the child, so no zombie is left per run.
    waitpid(child, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// A call log that is a FIFO nobody reads would hold the start for ever.
TEST_F(host_settings_test, a_call_log_that_nobody_reads_stops_the_start) {
    fs::path fifo = scratch_ / "calls";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    set("MSDOS_CALL_LOG", fifo.string());
    // Opening a FIFO for writing normally blocks until a reader appears. A start that did so would
    // be ended by the alarm and give -1 in place of 2.
    run_result run = run_probe();
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.error, "msdos: MSDOS_CALL_LOG=" + fifo.string() + " cannot be written\n");
}

TEST_F(host_settings_test, a_program_starts_with_the_settings) {
    set("MSDOS_DRIVE_D", "$S/C");
    set("MSDOS_CURRENT_DRIVE", "D");
    set("MSDOS_VERSION", "3.3");
    run_result run = run_probe();
    // 3 is what the probe's program_main returns, so it proves that the program ran; a refused
    // start gives 2.
    EXPECT_EQ(run.status, 3);
    // "3.3" is read as minor 30, which the probe prints without padding, and its "\n" arrives as
    // "\r\n".
    EXPECT_EQ(run.output, "3.30 D:\r\n");
    EXPECT_EQ(run.error, "");
}

TEST_F(host_settings_test, a_bad_setting_stops_the_program_with_one_line_and_status_2) {
    set("MSDOS_VERSION", "five");
    run_result run = run_probe();
    EXPECT_EQ(run.status, 2);
    // No output at all shows that the start ended before program_main could print its line.
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.error,
              "msdos: MSDOS_VERSION=five is not a version of the form major.minor (such as "
              "2.11)\n");
}

// "3F#0" has the shape FF#K, but with a count of 0 it is refused, and the message lists the
// accepted forms.
TEST_F(host_settings_test, a_fault_aimed_at_no_call_stops_the_program_with_one_line) {
    set("MSDOS_FAIL_CALL", "3F#0");
    run_result run = run_probe();
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.error, "msdos: MSDOS_FAIL_CALL=3F#0 is not a call number, FF#K, FFSS#K, "
                         "FF@NAME#K, FFSS@NAME#K or INT25#K\n");
}

// A working folder below the current drive's root is its current directory only where MS-DOS
// can hold every name on the way: else the start is refused, naming the folder, before a
// program could take the drive's root for it.
TEST_F(host_settings_test, a_working_folder_that_ms_dos_cannot_hold_stops_the_start) {
    set("MSDOS_DRIVE_C", "$S/C");
    // POSIX allows any byte but '/' and NUL in a name, so each of these folders can really be
    // created on the host.
    for (const char* name : {"...", "con\x01trol", "back\\slash", "semi;colon", "dot.", "star*"}) {
        fs::path folder = scratch_ / "C/DOCS" / name;
        fs::create_directories(folder);
        fs::current_path(folder);
        host_settings s{};
        std::string problem;
        EXPECT_FALSE(load_settings(s, problem)) << name;
        // Only the part in front of the bad name is compared, because the message need not repeat
        // that name byte for byte.
        EXPECT_EQ(problem.find("the working folder " + scratch_.string() + "/C/DOCS/"), 0u)
            << problem;
        EXPECT_NE(problem.find("has a name that MS-DOS cannot hold"), std::string::npos) << problem;
        // One of the names holds the byte 01h, so this checks that a control character does not
        // reach the message unchanged.
        EXPECT_EQ(problem.find_first_of("\n\x01"), std::string::npos) << problem;
        // The probe inherits the bad working folder, so a real start must fail with the same text
        // that load_settings gave.
        run_result run = run_probe();
        EXPECT_EQ(run.status, 2) << name;
        EXPECT_EQ(run.error, "msdos: " + problem + "\n");
    }
    // The counterpart that is accepted: a space and mixed case are no obstacle, and the name is
    // kept as it stands, not put into upper case.
    fs::create_directories(scratch_ / "C/DOCS/Mixed Case");
    fs::current_path(scratch_ / "C/DOCS/Mixed Case");
    host_settings s{};
    std::string problem;
    ASSERT_TRUE(load_settings(s, problem)) << problem;
    EXPECT_EQ(s.current_directory, "\\DOCS\\Mixed Case");
}

// Disk images as drives, mounted as the settings are read.
class image_settings_test : public host_settings_test {
  protected:
    void SetUp() override {
        // The base has to run first: it clears all MSDOS_* variables, so settings made earlier
        // would be lost, and it makes the scratch folder that "$S" stands for.
        host_settings_test::SetUp();
        image = std::make_unique<scratch_image>(image_kinds[1]);
        set("MSDOS_DRIVE_A", image->path());
        set("MSDOS_DRIVE_C", "$S/C");
    }
    // The beginning shared by the messages about this image, "MSDOS_DRIVE_A=" and its path.
    std::string setting() const { return "MSDOS_DRIVE_A=" + image->path(); }
    std::unique_ptr<scratch_image> image;
};

TEST_F(image_settings_test, a_disk_image_is_mounted_as_its_drive) {
    set("MSDOS_CURRENT_DRIVE", "A");
    fs::current_path(scratch_ / "C/DOCS");
    host_settings s{};
    std::string problem;
    ASSERT_TRUE(load_settings(s, problem)) << problem;
    // A mounted image has an object in `drives`, while drive_path still holds the path of the
    // image file.
    EXPECT_NE(s.drives[0], nullptr);
    EXPECT_EQ(s.drive_path[0], image->path());
    EXPECT_EQ(s.current_directory, "\\"); // the working folder cannot lie inside an image
    run_result run = run_probe();         // the image is ours while `s` holds it
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.error, "msdos: " + setting() + ": the image is in use by another program\n");
    // Assigning an empty struct destroys the mounted drive and so gives the image up; the same
    // start that was just refused now succeeds.
    s = host_settings{};
    run = run_probe();
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.output, "5.00 A:\r\n");
}

// A write-protected image is only read: other runs that only read it may share it.
TEST_F(image_settings_test, a_write_protected_image_is_shared_with_runs_that_only_read) {
    set("MSDOS_READ_ONLY", "ac");
    // `s` lives until the end of the test, so the image is held here while the probe opens it too.
    // The list "ac" also shows that lower-case letters are accepted.
    host_settings s{};
    std::string problem;
    ASSERT_TRUE(load_settings(s, problem)) << problem;
    set("MSDOS_CURRENT_DRIVE", "A");
    run_result run = run_probe();
    EXPECT_EQ(run.status, 3) << run.error;
    EXPECT_EQ(run.output, "5.00 A:\r\n");
}

TEST_F(image_settings_test, one_image_on_two_letters_is_refused_as_such) {
    set("MSDOS_DRIVE_B", image->path());
    host_settings s{};
    std::string problem;
    EXPECT_FALSE(load_settings(s, problem));
    // Here one load meets the same image twice, and the message must name both letters and not
    // blame another program, as it does when a second process holds the image.
    EXPECT_NE(problem.find(": the image is mapped as drives A and B"), std::string::npos)
        << problem;
    run_result run = run_probe();
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.error, "msdos: " + problem + "\n");
}

TEST_F(image_settings_test, a_bad_image_stops_the_start_with_its_reason_and_is_left_untouched) {
    std::string boot = read_bytes(image->path(), 0, 512);
    // `bytes` is laid over the start of the image and the rest of the file stays. In a FAT boot
    // sector, offset 0Dh holds the sectors per cluster and 13h the 16-bit sector count, low byte
    // first, so 08 00 there means 8 sectors.
    struct bad_image {
        const char* label;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"text", std::string(4096, 'x'), "no FAT volume: the file begins with neither"},
        {"cluster_of_3_sectors", std::string(boot).replace(0x0D, 1, "\x03"),
         "the cluster size of 3 sectors is not a power of two"},
        {"no_room_for_data", std::string(boot).replace(0x13, 2, std::string("\x08\x00", 2)),
         "the volume's 8 sectors leave no room for data"},
    };
    for (const bad_image& c : cases) {
        // The cases pile up in one file: after "text", bytes 512 to 4095 remain 'x' when the next
        // case replaces the first 512. Later cases thus rely on their fault being found in the
        // first sector.
        std::string bytes = read_bytes(image->path());
        bytes.replace(0, c.bytes.size(), c.bytes);
        write_bytes(image->path(), bytes);
        host_settings s{};
        std::string problem;
        EXPECT_FALSE(load_settings(s, problem)) << c.label;
        std::string expected = setting() + ": " + c.reason;
        EXPECT_EQ(problem.compare(0, expected.size(), expected), 0) << c.label << ": " << problem;
        EXPECT_EQ(problem.find('\n'), std::string::npos) << c.label;
        // A refused image leaves no mounted drive behind, so the probe below can open the file and
        // give the same reason, not that the image is in use.
        EXPECT_EQ(s.drives[0], nullptr) << c.label;
        run_result run = run_probe();
        EXPECT_EQ(run.status, 2) << c.label;
        EXPECT_EQ(run.output, "") << c.label;
        EXPECT_EQ(run.error, "msdos: " + problem + "\n") << c.label;
        // Compared after both the load and the probe, so a write by either of them would show.
        EXPECT_SAME_BYTES(read_bytes(image->path()), bytes) << c.label;
    }
}

} // namespace
