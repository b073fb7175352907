#include "disks/isolated_process.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "host/posix_files.h"

// Present only under the sanitizers.
extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

namespace disks {

namespace {

// The child dies of what kills it, whatever handlers the parent installed: a fuzzer's, which
// would take the child's crash for its own and keep its input as a finding.
void die_by_default() {
    for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT})
        std::signal(signal, SIG_DFL);
    if (__sanitizer_set_death_callback != nullptr)
        __sanitizer_set_death_callback(nullptr);
}

// Closes every descriptor from `first` to `last`, in one call where the kernel has it.
void close_between(unsigned first, unsigned last) {
    if (close_range(first, last, 0) == 0)
        return;
    long most = sysconf(_SC_OPEN_MAX);
    for (long fd = first; fd <= static_cast<long>(last) && fd < most; ++fd)
        close(static_cast<int>(fd));
}

// In the child: the standard descriptors on /dev/null, the exchange's socket and the lent
// files, and nothing else. An image's descriptor held here would hold its locks after the
// program ended, and a pipe to the program's caller would keep the caller waiting. The kept
// descriptors keep their numbers, which were the parent's own: a number freed here may be
// one that code not ours remembers from the parent (a sanitizer's pipe to its symbolizer),
// and must not come to mean the socket. `kept` holds their numbers after.
bool keep_only(std::vector<int>& kept) {
    int null = open("/dev/null", O_RDWR);
    if (null < 0)
        return false;
    for (int& fd : kept) {
        if (fd <= STDERR_FILENO && (fd = fcntl(fd, F_DUPFD, STDERR_FILENO + 1)) < 0)
            return false;
    }
    for (int standard : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (dup2(null, standard) < 0)
            return false;
    }
    std::vector<int> sorted = kept;
    std::sort(sorted.begin(), sorted.end());
    unsigned from = STDERR_FILENO + 1;
    for (int fd : sorted) {
        if (static_cast<unsigned>(fd) > from)
            close_between(from, static_cast<unsigned>(fd) - 1);
        from = static_cast<unsigned>(fd) + 1;
    }
    close_between(from, ~0u);
    return true;
}

// Moves `count` bytes at `bytes` by `move(at, left)`, a send or a receive, as often as it
// takes; false when it fails or the other end has gone.
template <typename Move> bool move_all(char* bytes, size_t count, Move move) {
    while (count > 0) {
        ssize_t n = move(bytes, count);
        if (n <= 0)
            return false;
        bytes += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

// A message goes as its length, four bytes from the lowest, and then its bytes.
bool send_message(int socket, const std::string& message) {
    std::string length(4, '\0');
    for (int i = 0; i < 4; ++i)
        length[i] = static_cast<char>(message.size() >> (8 * i) & 0xFF);
    // A child that has gone makes the send fail, not the program die of SIGPIPE.
    auto send_part = [socket](char* at, size_t left) {
        return send_some(socket, at, left, MSG_NOSIGNAL);
    };
    std::string whole = length + message;
    return message.size() <= UINT32_MAX && move_all(whole.data(), whole.size(), send_part);
}

// `count` bytes, waiting no later than `deadline` (none when negative); `timed_out` says
// whether that was why they did not come.
bool receive_all(int socket, char* bytes, size_t count, long long deadline, bool& timed_out) {
    timed_out = false;
    return move_all(bytes, count, [&](char* at, size_t left) -> ssize_t {
        if (deadline >= 0 && !readable_before(socket, deadline, timed_out))
            return 0;
        return receive_some(socket, at, left, 0);
    });
}

bool receive_message(int socket, std::string& message, long long deadline, bool& timed_out) {
    unsigned char length[4];
    if (!receive_all(socket, reinterpret_cast<char*>(length), 4, deadline, timed_out))
        return false;
    size_t size = 0;
    for (int i = 0; i < 4; ++i)
        size |= size_t{length[i]} << (8 * i);
    message.resize(size);
    return receive_all(socket, message.data(), size, deadline, timed_out);
}

const char* const has_ended = "LibDsk's process has ended";

// Time enough for a child told there is no more to close what it holds and end.
constexpr int ending_ms = 2000;

// Whether `child`, told there is no more by the end of `socket` for writing, ends within `ms`.
// Its end of the exchange closes as it ends, which the socket tells as it tells a message;
// the last moment of its end is waited out by looks a tenth of a millisecond apart.
bool ends_within(pid_t child, int socket, int ms) {
    long long deadline = monotonic_ms() + ms;
    shutdown(socket, SHUT_WR);
    bool timed_out = false;
    char unheard[4096];
    while (readable_before(socket, deadline, timed_out) &&
           receive_some(socket, unheard, sizeof unheard, MSG_DONTWAIT) > 0) {
    }
    for (;;) {
        siginfo_t info{};
        if (waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == child)
            return true;
        if (monotonic_ms() >= deadline)
            return false;
        timespec pause{0, 100000};
        nanosleep(&pause, nullptr);
    }
}

} // namespace

bool isolated_channel::listen(std::string& message) {
    bool timed_out = false;
    return receive_message(socket_, message, -1, timed_out);
}

bool isolated_channel::tell(const std::string& message) {
    return send_message(socket_, message);
}

bool isolated_process::start(const std::function<void(isolated_channel&)>& child, size_t shared,
                             const std::vector<int>& lent, std::string& reason) {
    int pair[2] = {-1, -1};
    void* memory = mmap(nullptr, shared, PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    pid_t parent = getpid();
    pid_t forked = -1;
    if (memory != MAP_FAILED && socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) == 0)
        forked = fork();
    if (forked == 0) {
        // Gone with the program, whatever ends it.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        std::vector<int> kept{pair[1]};
        kept.insert(kept.end(), lent.begin(), lent.end());
        if (getppid() != parent || !keep_only(kept))
            _exit(1);
        die_by_default();
        isolated_channel channel(kept[0], static_cast<uint8_t*>(memory),
                                 std::vector<int>(kept.begin() + 1, kept.end()));
        child(channel);
        _exit(0);
    }
    if (forked < 0) {
        reason = std::string("cannot start LibDsk's process: ") + std::strerror(errno);
        if (memory != MAP_FAILED)
            munmap(memory, shared);
        if (pair[0] >= 0) {
            close(pair[0]);
            close(pair[1]);
        }
        return false;
    }
    close(pair[1]);
    child_ = forked;
    socket_ = pair[0];
    shared_ = static_cast<uint8_t*>(memory);
    shared_size_ = shared;
    return true;
}

bool isolated_process::tell(const std::string& message, std::string& reason) {
    if (child_ < 0) {
        reason = has_ended;
        return false;
    }
    return send_message(socket_, message) || ended(reason);
}

bool isolated_process::listen(unsigned seconds, std::string& message, std::string& reason) {
    if (child_ < 0) {
        reason = has_ended;
        return false;
    }
    bool timed_out = false;
    if (receive_message(socket_, message, monotonic_ms() + 1000ll * seconds, timed_out))
        return true;
    if (timed_out) {
        reap(true);
        reason = "LibDsk took more than " + std::to_string(seconds) + " seconds over the container";
        return false;
    }
    return ended(reason);
}

// The child, which closed its end or cannot be told more, gone; false with what ended it.
bool isolated_process::ended(std::string& reason) {
    // Its end closes as it dies, after its death's cause is set; one that closed its end and
    // lives on is killed once it has had its while to end.
    int status = end_child();
    reason =
        WIFSIGNALED(status) && WTERMSIG(status) != SIGKILL
            ? std::string("LibDsk crashed on the container (") + strsignal(WTERMSIG(status)) + ")"
            : std::string("LibDsk failed on the container");
    return false;
}

int isolated_process::reap(bool kill_it) {
    if (socket_ >= 0) {
        close(socket_);
        socket_ = -1;
    }
    int status = 0;
    if (child_ >= 0) {
        if (kill_it)
            kill(child_, SIGKILL);
        wait_for_child(child_, status);
        child_ = -1;
    }
    return status;
}

// The end of the exchange tells the child that there is no more: it ends of itself.
int isolated_process::end_child() {
    if (child_ < 0)
        return reap(false);
    return reap(!ends_within(child_, socket_, ending_ms));
}

void isolated_process::stop() {
    end_child();
}

isolated_process::~isolated_process() {
    stop();
    if (shared_ != nullptr)
        munmap(shared_, shared_size_);
}

} // namespace disks
