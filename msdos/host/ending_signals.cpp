#include "host/ending_signals.h"

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <unistd.h>

#include "host/posix_files.h"

namespace {

constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

volatile sig_atomic_t noted = 0;

void note(int signal) {
    if (noted == 0)
        noted = signal;
}

sigset_t ending_set() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : ending_signals)
        sigaddset(&set, signal);
    return set;
}

} // namespace

// SA_RESTART: a host call that the signal meets goes on as if nothing had come, and the
// service ends whole. Only the wait for input is cut short, by ppoll, which no flag restarts.
void take_ending_signals() {
    for (int signal : ending_signals) {
        struct sigaction action {};
        struct sigaction previous {};
        action.sa_handler = note;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        if (sigaction(signal, &action, &previous) == 0 && previous.sa_handler == SIG_IGN)
            sigaction(signal, &previous, nullptr);
    }
}

int ending_signal() {
    return noted;
}

void die_of(int signal) {
    std::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
    _exit(128 + signal);
}

// The signals stay blocked but inside ppoll, which lets them in and waits in one step: one that
// comes just before the wait cuts it short all the same, instead of leaving the program waiting
// for a key with the signal noted.
ssize_t read_unless_ending(int fd, void* bytes, size_t count) {
    sigset_t blocked = ending_set(), before;
    sigprocmask(SIG_BLOCK, &blocked, &before);
    ssize_t n = -1;
    for (;;) {
        if (noted != 0) {
            errno = EINTR;
            break;
        }
        pollfd ready{fd, POLLIN, 0};
        // Cut short by a signal, the wait first asks whether it was one that ends the program.
        if (ppoll(&ready, 1, nullptr, &before) < 0 && errno == EINTR)
            continue;
        // The ending signals are blocked again, so that only another signal can interrupt the
        // read, which goes on.
        n = read_some(fd, bytes, count);
        break;
    }
    int error = errno;
    sigprocmask(SIG_SETMASK, &before, nullptr);
    errno = error;
    return n;
}
