/*
 * Reads one key by switching the terminal to key mode for the length of a single read, then
 * switching it back. The state is file-wide because the stop handler, which gets only a signal
 * number, must undo and redo the same switch.
 */
#include "host/terminal.h"

#include <csignal>
#include <termios.h>
#include <unistd.h>

#include "host/ending_signals.h"

namespace {

// The terminal while it waits for a key, else -1; its settings before and during the wait.
volatile sig_atomic_t waiting_terminal = -1;
// Both are filled before waiting_terminal is set, so the handler never applies settings that are
// not there yet.
struct termios own_settings;
struct termios key_settings;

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

void on_stop(int) {
    set_back();
    // The default action has to be back in place, or the raise below would only call this handler
    // again.
    handle(SIGTSTP, SIG_DFL, nullptr);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    // SIGTSTP is blocked while its own handler runs; without this the raise would stay pending and
    // not stop the program here.
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    raise(SIGTSTP); // stopped here until the program goes on
    sigprocmask(SIG_BLOCK, &stop, nullptr);
    handle(SIGTSTP, on_stop, nullptr);
    if (waiting_terminal >= 0)
        tcsetattr(waiting_terminal, TCSANOW, &key_settings);
}

// Ours for the length of the wait, unless the program was started with stops ignored.
class stops_while_waiting {
  public:
    stops_while_waiting() {
        handle(SIGTSTP, on_stop, &previous_);
        if (previous_.sa_handler == SIG_IGN)
            sigaction(SIGTSTP, &previous_, nullptr);
    }
    ~stops_while_waiting() { sigaction(SIGTSTP, &previous_, nullptr); }
    stops_while_waiting(const stops_while_waiting&) = delete;
    stops_while_waiting& operator=(const stops_while_waiting&) = delete;

  private:
    struct sigaction previous_;
};

} // namespace

int read_terminal_key(int fd) {
    if (tcgetattr(fd, &own_settings) != 0)
        return -1;
    key_settings = own_settings;
    // Without ISIG, Ctrl-C arrives as byte 3 instead of raising SIGINT.
    key_settings.c_lflag &= ~tcflag_t{ICANON | ECHO | ISIG};
    key_settings.c_iflag &= ~tcflag_t{ICRNL};
    key_settings.c_cc[VMIN] = 1;
    key_settings.c_cc[VTIME] = 0;

    // Installed before the mode changes and removed after it is set back, so a stop in between
    // finds the handler.
    stops_while_waiting stops;
    waiting_terminal = fd;
    if (tcsetattr(fd, TCSANOW, &key_settings) != 0) {
        waiting_terminal = -1;
        return -1;
    }
    unsigned char key = 0;
    ssize_t n = read_unless_ending(fd, &key, 1);
    set_back();
    waiting_terminal = -1;
    return n == 1 ? key : -1;
}
