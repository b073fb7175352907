#include "host/terminal.h"

#include <cerrno>
#include <csignal>
#include <termios.h>
#include <unistd.h>

#include "host/posix_files.h"

namespace {

// The terminal while it waits for a key, else -1; its settings before and during the wait.
volatile sig_atomic_t waiting_terminal = -1;
struct termios own_settings;
struct termios key_settings;

constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP};

void set_back() {
    if (waiting_terminal >= 0)
        tcsetattr(waiting_terminal, TCSANOW, &own_settings);
}

void handle(int signal, void (*handler)(int), struct sigaction* previous) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, previous);
}

// The signal is blocked while its handler runs: raised again with its default action, it
// ends the program as soon as the handler returns.
void on_ending_signal(int signal) {
    set_back();
    handle(signal, SIG_DFL, nullptr);
    raise(signal);
}

void on_stop(int) {
    set_back();
    handle(SIGTSTP, SIG_DFL, nullptr);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    raise(SIGTSTP); // stopped here until the program goes on
    sigprocmask(SIG_BLOCK, &stop, nullptr);
    handle(SIGTSTP, on_stop, nullptr);
    if (waiting_terminal >= 0)
        tcsetattr(waiting_terminal, TCSANOW, &key_settings);
}

// Our handlers for the length of the wait, except for a signal that the program was started
// with ignored, which stays ignored.
class handlers_while_waiting {
  public:
    handlers_while_waiting() {
        for (int i = 0; i < signal_count; ++i)
            take(signals[i], i == 0 ? on_stop : on_ending_signal, previous_[i]);
    }
    ~handlers_while_waiting() {
        for (int i = 0; i < signal_count; ++i)
            sigaction(signals[i], &previous_[i], nullptr);
    }
    handlers_while_waiting(const handlers_while_waiting&) = delete;
    handlers_while_waiting& operator=(const handlers_while_waiting&) = delete;

  private:
    static constexpr int signal_count = 1 + sizeof ending_signals / sizeof ending_signals[0];
    static constexpr int signals[signal_count] = {SIGTSTP, ending_signals[0], ending_signals[1],
                                                  ending_signals[2]};
    static void take(int signal, void (*handler)(int), struct sigaction& previous) {
        handle(signal, handler, &previous);
        if (previous.sa_handler == SIG_IGN)
            sigaction(signal, &previous, nullptr);
    }
    struct sigaction previous_[signal_count];
};

} // namespace

int read_terminal_key(int fd) {
    if (tcgetattr(fd, &own_settings) != 0)
        return -1;
    key_settings = own_settings;
    key_settings.c_lflag &= ~tcflag_t{ICANON | ECHO | ISIG};
    key_settings.c_iflag &= ~tcflag_t{ICRNL};
    key_settings.c_cc[VMIN] = 1;
    key_settings.c_cc[VTIME] = 0;

    handlers_while_waiting handlers;
    waiting_terminal = fd;
    if (tcsetattr(fd, TCSANOW, &key_settings) != 0) {
        waiting_terminal = -1;
        return -1;
    }
    unsigned char key = 0;
    ssize_t n = read_some(fd, &key, 1);
    set_back();
    waiting_terminal = -1;
    return n == 1 ? key : -1;
}
