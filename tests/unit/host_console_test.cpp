// Functions 01h, 09h, 44h, 00h and 4Ch, and standard input from a pipe.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "data_segment.h"
#include "host/ending_signals.h"
#include "host/handles.h"
#include "host/host_dos.h"
#include "host_fixture.h"

namespace {

DOS_DATA dos_buffer<32> message_area;

class console : public host_dos_test {};

// Checks in a child process: a failed one says why on standard error and ends the child.
#define REQUIRE(condition)                                                                         \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "line %d: %s\n", __LINE__, #condition);                           \
            _exit(1);                                                                              \
        }                                                                                          \
    } while (0)

// A helper process of a child: it must not hold the child's standard error open, or the
// test would wait for it.
void become_helper() {
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    close(null);
}

bool canonical(int terminal) {
    struct termios t;
    return tcgetattr(terminal, &t) == 0 && (t.c_lflag & ICANON) != 0;
}

// Waits up to five seconds for the terminal to be (or stop being) canonical.
bool wait_for(int terminal, bool wanted) {
    for (int i = 0; i < 5000; ++i) {
        if (canonical(terminal) == wanted)
            return true;
        usleep(1000);
    }
    return false;
}

// Standard input from a pipe that a writer process fills with `bytes`, or with "y\n" for
// ever when `endless`; the handle table takes it as it would at start-up.
void pipe_into_standard_input(const std::string& bytes, bool endless = false) {
    int ends[2];
    REQUIRE(pipe(ends) == 0);
    pid_t writer = fork();
    REQUIRE(writer >= 0);
    if (writer == 0) {
        become_helper();
        close(ends[0]);
        signal(SIGPIPE, SIG_DFL);
        std::string lines;
        for (int i = 0; endless && i < 32768; ++i)
            lines += "y\n";
        do {
            const char* p = endless ? lines.data() : bytes.data();
            size_t left = endless ? lines.size() : bytes.size();
            while (left > 0) {
                ssize_t n = write(ends[1], p, left);
                if (n <= 0)
                    _exit(0);
                p += n;
                left -= static_cast<size_t>(n);
            }
        } while (endless);
        _exit(0);
    }
    close(ends[1]);
    REQUIRE(dup2(ends[0], 0) == 0);
    close(ends[0]);
    reset_handles();
}

// Standard output into an unnamed file, whose bytes `output_so_far` gives.
int capture_standard_output() {
    int fd = open("/tmp", O_TMPFILE | O_RDWR, 0600);
    REQUIRE(fd >= 0);
    int saved = dup(1);
    REQUIRE(dup2(fd, 1) == 1);
    close(fd);
    return saved;
}

std::string output_so_far() {
    std::string bytes;
    char chunk[256];
    off_t at = 0;
    for (ssize_t n; (n = pread(1, chunk, sizeof chunk, at)) > 0; at += n)
        bytes.append(chunk, static_cast<size_t>(n));
    return bytes;
}

std::string pattern(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i * 7 + i / 251);
    return bytes;
}

std::string read_from_input(size_t count) {
    dos_result got = dos_read(standard_input, dos_room(count));
    REQUIRE(got.ok());
    return room_text(got.value);
}

void seek_input(uint32_t position) {
    dos_result moved = dos_seek(standard_input, position);
    REQUIRE(moved.ok());
    REQUIRE(moved.value == (position & 0xFFFF));
}

void piped_input_is_a_file_once_positioned() {
    alarm(10);
    std::string data = pattern(3000);
    pipe_into_standard_input(data);
    REQUIRE(dos_get_device_info(standard_input).value == 2); // a file on drive C
    REQUIRE(read_from_input(1024) == data.substr(0, 1024));
    seek_input(2000);
    REQUIRE(read_from_input(100) == data.substr(2000, 100));
    seek_input(10);
    REQUIRE(read_from_input(5) == data.substr(10, 5));
    dos_registers end = dos_request(0x4202, standard_input);
    REQUIRE(!end.carry && end.ax == 3000 && end.dx == 0);
    REQUIRE(read_from_input(16).empty());
    _exit(0);
}

TEST_F(console, piped_standard_input_can_be_positioned_as_a_file) {
    EXPECT_EXIT(piped_input_is_a_file_once_positioned(), testing::ExitedWithCode(0), "");
}

void reading_part_of_an_endless_pipe() {
    alarm(5); // a host that read the whole pipe would never come back
    pipe_into_standard_input("", true);
    REQUIRE(read_from_input(6) == "y\ny\ny\n");
    REQUIRE(dos_read_key_with_echo() == 'y');
    _exit(0);
}

TEST_F(console, reading_a_pipe_takes_only_what_is_asked) {
    EXPECT_EXIT(reading_part_of_an_endless_pipe(), testing::ExitedWithCode(0), "");
}

// An endless pipe is copied only as far as it is positioned, and never beyond the 64 MiB
// that the last block of a temp file ends at: there the pipe ends.
void positioning_an_endless_pipe() {
    alarm(30); // a host that read the whole pipe would never come back
    pipe_into_standard_input("", true);
    seek_input(3001);
    REQUIRE(read_from_input(3) == "\ny\n");
    dos_registers end = dos_request(0x4202, standard_input);
    REQUIRE(!end.carry && end.ax == 0 && end.dx == 0x0400);
    REQUIRE(read_from_input(16).empty());
    seek_input((64u << 20) - 2);
    REQUIRE(read_from_input(16) == "y\n");
    seek_input(70u << 20);
    REQUIRE(read_from_input(16).empty());
    _exit(0);
}

TEST_F(console, an_endless_pipe_ends_at_64_mib) {
    EXPECT_EXIT(positioning_an_endless_pipe(), testing::ExitedWithCode(0), "");
}

// A copy that fills TMPDIR goes on in /tmp, with what it held so far.
void positioning_a_pipe_past_a_full_tmpdir(const std::string& small_folder) {
    alarm(30);
    REQUIRE(setenv("TMPDIR", small_folder.c_str(), 1) == 0);
    std::string data = pattern(300000);
    pipe_into_standard_input(data);
    REQUIRE(read_from_input(1000) == data.substr(0, 1000));
    seek_input(299990);
    REQUIRE(read_from_input(16) == data.substr(299990));
    seek_input(5);
    REQUIRE(read_from_input(100) == data.substr(5, 100));
    _exit(0);
}

TEST_F(console, a_pipe_s_copy_that_fills_tmpdir_goes_on_in_tmp) {
    scoped_mount small(make_folder("SMALL"), "tmpfs", "size=64k");
    if (!small.mounted())
        GTEST_SKIP() << "a small tmpfs cannot be mounted here (the test needs root)";
    EXPECT_EXIT(positioning_a_pipe_past_a_full_tmpdir(host("SMALL").string()),
                testing::ExitedWithCode(0), "");
}

void keys_from_a_pipe() {
    alarm(10);
    pipe_into_standard_input("yz");
    capture_standard_output();
    REQUIRE(dos_read_key_with_echo() == 'y');
    REQUIRE(dos_read_key_with_echo() == 'z');
    REQUIRE(dos_read_key_with_echo() == 0x1A);
    REQUIRE(dos_read_key_with_echo() == 0x1A);
    REQUIRE(output_so_far() == "yz");
    seek_input(0); // the keys read are in the copy too
    REQUIRE(read_from_input(8) == "yz");
    _exit(0);
}

TEST_F(console, keys_from_a_pipe_are_echoed_and_end_with_ctrl_z) {
    EXPECT_EXIT(keys_from_a_pipe(), testing::ExitedWithCode(0), "");
}

void keys_from_the_null_device() {
    int null = open("/dev/null", O_RDONLY);
    REQUIRE(null >= 0 && dup2(null, 0) == 0);
    reset_handles();
    capture_standard_output();
    REQUIRE(dos_read_key_with_echo() == 0x1A);
    REQUIRE(output_so_far().empty());
    _exit(0);
}

TEST_F(console, the_null_device_reads_as_ctrl_z) {
    EXPECT_EXIT(keys_from_the_null_device(), testing::ExitedWithCode(0), "");
}

// One byte from the terminal's far side, waiting up to five seconds; -1 when none comes.
int next_output(int master, int wait_ms = 5000) {
    pollfd ready{master, POLLIN, 0};
    char byte = 0;
    if (poll(&ready, 1, wait_ms) != 1 || read(master, &byte, 1) != 1)
        return -1;
    return static_cast<unsigned char>(byte);
}

// Types each key once the terminal waits for one key, so that the terminal itself echoes
// none, and then sees exactly that key echoed, and nothing more at the end.
[[noreturn]] void type_when_asked(int master, const std::string& keys) {
    become_helper();
    for (char key : keys)
        if (!wait_for(master, false) || write(master, &key, 1) != 1 ||
            next_output(master) != static_cast<unsigned char>(key))
            _exit(1);
    _exit(next_output(master, 200) == -1 ? 0 : 2);
}

void keys_from_a_terminal() {
    alarm(10); // a host that waited for Enter would wait here
    int master = -1, slave = -1;
    REQUIRE(openpty(&master, &slave, nullptr, nullptr, nullptr) == 0);
    REQUIRE(dup2(slave, 0) == 0 && dup2(slave, 1) == 1);
    reset_handles();
    pid_t typist = fork();
    REQUIRE(typist >= 0);
    if (typist == 0)
        type_when_asked(master, "k\r");
    REQUIRE(dos_read_key_with_echo() == 'k');
    REQUIRE(dos_read_key_with_echo() == '\r'); // Enter, as MS-DOS gives it
    int status = 0;
    REQUIRE(waitpid(typist, &status, 0) == typist && WIFEXITED(status) && WEXITSTATUS(status) == 0);
    struct termios after;
    REQUIRE(tcgetattr(0, &after) == 0);
    REQUIRE((after.c_lflag & (ICANON | ECHO)) == (ICANON | ECHO));
    REQUIRE(dos_get_device_info(standard_input).value == device_info_character_device);
    _exit(0);
}

TEST_F(console, a_terminal_gives_one_key_without_enter_and_is_set_back) {
    EXPECT_EXIT(keys_from_a_terminal(), testing::ExitedWithCode(0), "");
}

bool has_own_settings(int terminal) {
    struct termios t;
    return tcgetattr(terminal, &t) == 0 &&
           (t.c_lflag & (ICANON | ECHO | ISIG)) == (ICANON | ECHO | ISIG);
}

// The next `count` bytes that the terminal's far side shows, each within five seconds.
std::string shown(int master, size_t count) {
    std::string bytes;
    for (int c; bytes.size() < count && (c = next_output(master)) >= 0;)
        bytes += static_cast<char>(c);
    return bytes;
}

// A program waiting at function 01h on a terminal, and what it gave: the key as its exit
// status, or the signal that ended it.
struct waiting_program {
    int master = -1;
    int slave = -1;
    pid_t pid = -1;
};

waiting_program start_waiting_for_a_key() {
    waiting_program p;
    REQUIRE(openpty(&p.master, &p.slave, nullptr, nullptr, nullptr) == 0);
    struct termios t;
    REQUIRE(tcgetattr(p.slave, &t) == 0);
    t.c_oflag &= ~tcflag_t{OPOST}; // the bytes as the program writes them
    REQUIRE(tcsetattr(p.slave, TCSANOW, &t) == 0);
    p.pid = fork();
    REQUIRE(p.pid >= 0);
    if (p.pid == 0) {
        // Never left waiting for good, nor holding the test's standard error, should a check
        // of the test fail while it waits. A group of its own, whose parent is in another
        // group of the session, is one that a stop can stop: where the tests run in a session
        // of their own (as CI runs them), their group is orphaned, and Linux drops a SIGTSTP
        // sent to an orphaned group.
        alarm(30);
        setpgid(0, 0);
        become_helper();
        dup2(p.slave, 0);
        dup2(p.slave, 1);
        reset_handles();
        take_ending_signals(); // as the program's start-up takes them
        struct rlimit no_core {};
        setrlimit(RLIMIT_CORE, &no_core); // SIGQUIT's end leaves no core file
        _exit(dos_read_key_with_echo());
    }
    REQUIRE(wait_for(p.master, false));
    return p;
}

// Ctrl-C at function 01h is a key: "^C" and a line end, and the program ends as one
// interrupted from the keyboard. A signal ends it as it would, a stop lets the user have the
// terminal, and in each case the terminal has its own settings again.
void ctrl_c_and_signals_at_a_key() {
    alarm(20);
    int status = 0;

    waiting_program broken = start_waiting_for_a_key();
    REQUIRE(write(broken.master, "\x03", 1) == 1);
    REQUIRE(shown(broken.master, 4) == "^C\r\n");
    REQUIRE(waitpid(broken.pid, &status, 0) == broken.pid);
    REQUIRE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT);
    REQUIRE(has_own_settings(broken.slave));

    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        waiting_program ended = start_waiting_for_a_key();
        REQUIRE(kill(ended.pid, signal) == 0);
        REQUIRE(waitpid(ended.pid, &status, 0) == ended.pid);
        REQUIRE(WIFSIGNALED(status) && WTERMSIG(status) == signal);
        REQUIRE(has_own_settings(ended.slave));
    }

    waiting_program stopped = start_waiting_for_a_key();
    REQUIRE(kill(stopped.pid, SIGTSTP) == 0);
    REQUIRE(waitpid(stopped.pid, &status, WUNTRACED) == stopped.pid && WIFSTOPPED(status));
    REQUIRE(has_own_settings(stopped.slave));
    REQUIRE(kill(stopped.pid, SIGCONT) == 0);
    REQUIRE(wait_for(stopped.master, false));
    REQUIRE(write(stopped.master, "k", 1) == 1);
    REQUIRE(waitpid(stopped.pid, &status, 0) == stopped.pid);
    REQUIRE(WIFEXITED(status) && WEXITSTATUS(status) == 'k');
    REQUIRE(has_own_settings(stopped.slave));
    _exit(0);
}

TEST_F(console, ctrl_c_signals_and_stops_at_a_key_leave_the_terminal_as_it_was) {
    EXPECT_EXIT(ctrl_c_and_signals_at_a_key(), testing::ExitedWithCode(0), "");
}

// A program that reads standard input from a pipe whose writer stays and writes nothing: an
// ending signal cuts the wait short, and one that came while the program ran ends it at its
// next call. The program never sees an answer to the call; it ends by the signal.
void signals_at_a_read_of_a_pipe() {
    alarm(20);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        for (bool before_the_call : {false, true}) {
            int ends[2];
            REQUIRE(pipe(ends) == 0);
            pid_t program = fork();
            REQUIRE(program >= 0);
            if (program == 0) {
                become_helper();
                close(ends[1]);
                dup2(ends[0], 0);
                reset_handles();
                take_ending_signals();
                struct rlimit no_core {};
                setrlimit(RLIMIT_CORE, &no_core);
                if (before_the_call)
                    raise(signal);
                dos_result got = dos_read(standard_input, dos_room(16));
                _exit(got.ok() ? 3 : 4);
            }
            close(ends[0]);
            if (!before_the_call)
                usleep(200000); // long enough to be waiting in the read
            REQUIRE(before_the_call || kill(program, signal) == 0);
            int status = 0;
            REQUIRE(waitpid(program, &status, 0) == program);
            close(ends[1]);
            if (!WIFSIGNALED(status) || WTERMSIG(status) != signal) {
                std::fprintf(stderr, "signal %d %s the call: status %x\n", signal,
                             before_the_call ? "before" : "during", status);
                _exit(1);
            }
        }
    }
    _exit(0);
}

TEST_F(console, a_signal_ends_a_read_of_a_pipe_or_the_next_call) {
    EXPECT_EXIT(signals_at_a_read_of_a_pipe(), testing::ExitedWithCode(0), "");
}

void prints_up_to_the_dollar() {
    capture_standard_output();
    std::memcpy(message_area.bytes, "Hello\r\n$World$", 15);
    dos_print_string(span_of(message_area));
    REQUIRE(output_so_far() == "Hello\r\n");
    _exit(0);
}

TEST_F(console, print_string_writes_up_to_the_dollar) {
    EXPECT_EXIT(prints_up_to_the_dollar(), testing::ExitedWithCode(0), "");
}

TEST_F(console, exit_and_terminate_end_with_their_status) {
    EXPECT_EXIT(dos_exit(7), testing::ExitedWithCode(7), "");
    EXPECT_EXIT(dos_exit(0), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(dos_terminate(), testing::ExitedWithCode(0), "");
}

TEST_F(console, device_information_tells_devices_from_files_and_their_drives) {
    make_file("C/FILE.TXT");
    make_file("A/FILE.TXT");
    struct case_row {
        const char* name;
        uint16_t info;
    };
    for (case_row c : {case_row{"C:\\FILE.TXT", 2}, case_row{"a:\\file.txt", 0},
                       case_row{"NUL", device_info_character_device}}) {
        dos_result opened = dos_open(dos_name(c.name), open_mode::read);
        ASSERT_TRUE(opened.ok()) << c.name;
        dos_result info = dos_get_device_info(opened.value);
        EXPECT_TRUE(info.ok());
        EXPECT_EQ(info.value, c.info) << c.name;
        EXPECT_EQ(dos_request(0x4401, opened.value).ax, dos_invalid_function);
        dos_close(opened.value);
    }
}

} // namespace
