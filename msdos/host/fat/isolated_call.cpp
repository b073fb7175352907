#include "fat/isolated_call.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "host/posix_files.h"

// Present only under the sanitizers.
extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

namespace fat {

namespace {

// The child dies of what kills it, whatever handlers the parent installed: a fuzzer's, which
// would take the child's crash for its own and keep its input as a finding.
void die_by_default() {
    for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT})
        std::signal(signal, SIG_DFL);
    if (__sanitizer_set_death_callback != nullptr)
        __sanitizer_set_death_callback(nullptr);
}

// Milliseconds of the monotonic clock.
long long now_ms() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Whether the child closed its end of `done` (by ending) within `seconds`.
bool ended_in_time(int done, unsigned seconds) {
    long long deadline = now_ms() + 1000ll * seconds;
    for (;;) {
        long long left = deadline - now_ms();
        if (left <= 0)
            return false;
        pollfd p{done, POLLIN, 0};
        int n = poll(&p, 1, static_cast<int>(left));
        if (n < 0 && errno == EINTR)
            continue;
        return n > 0;
    }
}

} // namespace

bool run_isolated(const std::function<void(std::string& answer)>& work, unsigned seconds,
                  std::string& answer, std::string& reason) {
    int result = memfd_create("answer", MFD_CLOEXEC);
    int done[2] = {-1, -1};
    if (result < 0 || pipe2(done, O_CLOEXEC) != 0) {
        reason = std::string("cannot start LibDsk's process: ") + std::strerror(errno);
        if (result >= 0)
            close(result);
        return false;
    }
    pid_t child = fork();
    if (child == 0) {
        close(done[0]);
        die_by_default();
        // The child's messages are not the program's: what LibDsk reports of damage it meets
        // goes nowhere.
        int null = open("/dev/null", O_RDWR | O_CLOEXEC);
        if (null >= 0) {
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
        }
        std::string made;
        work(made);
        _exit(write_fully(result, made.data(), made.size()) ? 0 : 1);
    }
    close(done[1]);
    if (child < 0) {
        reason = std::string("cannot start LibDsk's process: ") + std::strerror(errno);
        close(done[0]);
        close(result);
        return false;
    }
    bool in_time = ended_in_time(done[0], seconds);
    close(done[0]);
    if (!in_time)
        kill(child, SIGKILL);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    bool answered =
        in_time && WIFEXITED(status) && WEXITSTATUS(status) == 0 && read_whole_file(result, answer);
    close(result);
    if (!answered) {
        reason = !in_time ? "LibDsk took more than " + std::to_string(seconds) +
                                " seconds over the container"
                 : WIFSIGNALED(status) ? std::string("LibDsk crashed on the container (") +
                                             strsignal(WTERMSIG(status)) + ")"
                                       : std::string("LibDsk failed on the container");
        return false;
    }
    return true;
}

} // namespace fat
