// A run ended from outside while salvage waits at its question on a terminal: by a signal sent
// to it, by Ctrl-C typed at the terminal (SIGINT to it and to LibDsk's process alike), or by the
// terminal hanging up. What the run did before stays on the drive, a container's too (turned
// back into a raw image by dsktrans and read by mtools); the program ends by that signal once
// LibDsk's process has ended, and the terminal keeps its modes.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <ostream>
#include <string>
#include <sys/resource.h>
#include <termios.h>
#include <tuple>
#include <unistd.h>

#include "expect.h"
#include "host_runner.h"
#include "outliving_processes.h"
#include "salvage_question.h"
#include "temp_file_builder.h"

namespace {

const std::string letter = temp_file_builder()
                               .table({1, 2})
                               .block(1, "Dear Sir,\nthank you\n")
                               .block(2, "for your letter.\n")
                               .bytes();
const std::string letter_text = "Dear Sir,\r\nthank you\r\nfor your letter.\r\n";
const std::string old_text = "old text\r\n";

// How the run is ended once the question for OTHER.TXT shows.
struct ending {
    const char* name;
    int signal;           // the signal that must end the program
    bool typed = false;   // Ctrl-C typed at a terminal that turns it into SIGINT
    bool hang_up = false; // the terminal's far side closed
};

const ending endings[] = {
    {"sigint", SIGINT},   {"sigterm", SIGTERM},           {"sighup", SIGHUP},
    {"sigquit", SIGQUIT}, {"ctrl_c_typed", SIGINT, true}, {"terminal_hung_up", SIGHUP, false, true},
};

void PrintTo(const ending& e, std::ostream* os) {
    *os << e.name;
}

bool same_modes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// salvage NOTES.TXT OTHER.TXT: NOTES.TXT is recovered without a question, then OTHER.TXT,
// newer than its temp file, asks, and nothing is typed.
scenario recovery_then_question(drive_kind kind) {
    scenario s;
    s.name = "salvage_ended_at_its_question";
    s.program = "salvage";
    s.arguments = {"NOTES.TXT", "OTHER.TXT"};
    s.drives_as = kind;
    s.before = {file("zor70000.002", letter), file("OTHER.TXT", old_text, 100),
                file("zor00000.002", letter)};
    s.input_from = input_kind::terminal;
    s.expected_output = salvage_question("OTHER.TXT");
    s.expected_files = {file("NOTES.TXT", letter_text), file("OTHER.TXT", old_text),
                        file("zor00000.002", letter)};
    s.in_dosbox = false;
    return s;
}

using ending_case = std::tuple<drive_kind, ending>;

class ended_at_the_question : public testing::TestWithParam<ending_case> {};

TEST_P(ended_at_the_question, keeps_the_recovery_and_ends_by_the_signal) {
    drive_kind kind = std::get<0>(GetParam());
    ending e = std::get<1>(GetParam());
    struct rlimit no_core {};
    ASSERT_EQ(setrlimit(RLIMIT_CORE, &no_core), 0); // SIGQUIT's end leaves no core file
    scenario s = recovery_then_question(kind);
    s.expected_status = 128 + e.signal;

    int terminal = -1;
    termios before{}, after{};
    terminal_action action{salvage_question("OTHER.TXT"), [&](pid_t program, int far_side) {
                               if (e.hang_up) {
                                   close(far_side);
                                   return false;
                               }
                               terminal = dup(far_side);
                               if (e.typed) {
                                   termios t{};
                                   tcgetattr(far_side, &t);
                                   t.c_lflag |= ISIG;
                                   t.c_cc[VINTR] = 0x03;
                                   tcsetattr(far_side, TCSANOW, &t);
                               }
                               tcgetattr(far_side, &before);
                               if (e.typed)
                                   return write(far_side, "\x03", 1) == 1;
                               kill(program, e.signal);
                               return true;
                           }};
    scratch_folder scratch;
    orphan_catcher orphans;
    outcome got = run_on_host(s, scratch.path(), action);
    expect_outcome(s, got);
    EXPECT_EQ(got.signal, e.signal) << "the signal that ended the program";
    EXPECT_EQ(orphans.left_behind(), std::vector<std::string>{}) << "LibDsk's process";
    if (terminal >= 0) {
        ASSERT_EQ(tcgetattr(terminal, &after), 0);
        EXPECT_TRUE(same_modes(before, after)) << "the terminal's modes changed";
        close(terminal);
    }
}

INSTANTIATE_TEST_SUITE_P(drives_and_endings, ended_at_the_question,
                         testing::Combine(testing::Values(drive_kind::folder,
                                                          drive_kind::rainbow_imd),
                                          testing::ValuesIn(endings)),
                         [](const testing::TestParamInfo<ending_case>& info) {
                             return std::string(std::get<0>(info.param) == drive_kind::folder
                                                    ? "folder_"
                                                    : "container_") +
                                    std::get<1>(info.param).name;
                         });

} // namespace
