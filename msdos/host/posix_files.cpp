/*
 * Wraps POSIX calls so that interruptions and partial transfers are dealt with in one place. Calls
 * that may be repeated go through uninterrupted; transfer_fully builds the loops of the full reads
 * and writes on it, and the full writes then pass through all_written. Failures come back as a
 * result with the reason in errno, so a caller must look at errno before it makes another call.
 */
#include "host/posix_files.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

// `call()` again for as long as a signal interrupts it.
template <typename Call> auto uninterrupted(Call call) {
    // The whole callable runs again, so anything that changes between tries has to be worked out
    // inside it.
    for (;;) {
        auto result = call();
        if (result >= 0 || errno != EINTR)
            return result;
    }
}

// Calls `transfer(done)`, which moves bytes from `done` on, until `count` bytes have moved,
// the file ends (0) or it fails.
template <typename Transfer> bool transfer_fully(size_t count, size_t& done, Transfer transfer) {
    done = 0;
    // A stop at 0 still returns true: with `count` 10 and transfers of 4 and then 0, `done` is 4.
    // The readers take that as the end of the file, while all_written makes it a failure. A
    // `count` of 0 makes no call.
    while (done < count) {
        ssize_t n = uninterrupted([&] { return transfer(done); });
        if (n < 0)
            return false;
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    return true;
}

// A write that ends before `count` has no errno of its own.
bool all_written(bool moved, size_t done, size_t count) {
    if (moved && done < count) {
        errno = ENOSPC;
        return false;
    }
    return moved;
}

} // namespace

bool is_folder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool has_entry(int folder, const std::string& name) {
    struct stat st;
    // Without AT_SYMLINK_NOFOLLOW a link whose target is gone would count as no entry.
    return fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

void unique_fd::reset(int fd) {
    // Move assignment releases its source first, so an object assigned to itself finds -1 here and
    // keeps its descriptor.
    if (fd_ >= 0)
        close(fd_);
    fd_ = fd;
}

bool close_descriptor(int fd) {
    return close(fd) == 0 || errno == EINTR;
}

bool replace_descriptor(int from, int fd) {
    return dup2(from, fd) >= 0 || errno == EINTR;
}

pid_t wait_for_child(pid_t child, int& status) {
    return uninterrupted([&] { return waitpid(child, &status, 0); });
}

long long monotonic_ms() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    // Whole milliseconds, rounded down: 2 s and 345678901 ns give 2345.
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

bool readable_before(int fd, long long deadline, bool& timed_out) {
    // What is left of the time is counted anew after each interruption.
    int ready = uninterrupted([&] {
        long long left = deadline - monotonic_ms();
        pollfd p{fd, POLLIN, 0};
        // A negative timeout would make poll wait without end, so a deadline already reached
        // returns 0, which counts as timed out, without polling.
        return left > 0 ? poll(&p, 1, static_cast<int>(left)) : 0;
    });
    timed_out = ready == 0;
    return ready > 0;
}

ssize_t send_some(int socket, const void* bytes, size_t count, int flags) {
    return uninterrupted([&] { return send(socket, bytes, count, flags); });
}

ssize_t receive_some(int socket, void* bytes, size_t count, int flags) {
    return uninterrupted([&] { return recv(socket, bytes, count, flags); });
}

ssize_t read_some(int fd, void* bytes, size_t count) {
    return uninterrupted([&] { return read(fd, bytes, count); });
}

bool read_fully(int fd, void* bytes, size_t count, size_t& done) {
    char* at = static_cast<char*>(bytes);
    return transfer_fully(count, done,
                          [&](size_t from) { return read(fd, at + from, count - from); });
}

bool pread_fully(int fd, void* bytes, size_t count, off_t offset, size_t& done) {
    char* at = static_cast<char*>(bytes);
    return transfer_fully(count, done, [&](size_t from) {
        // pread leaves the descriptor's own position alone; move_copy_to_tmp relies on this when
        // it asks for that position after copying.
        return pread(fd, at + from, count - from, offset + static_cast<off_t>(from));
    });
}

bool write_fully(int fd, const void* bytes, size_t count, size_t& done) {
    const char* at = static_cast<const char*>(bytes);
    bool moved = transfer_fully(count, done,
                                [&](size_t from) { return write(fd, at + from, count - from); });
    return all_written(moved, done, count);
}

bool write_fully(int fd, const void* bytes, size_t count) {
    size_t done = 0;
    return write_fully(fd, bytes, count, done);
}

bool pwrite_fully(int fd, const void* bytes, size_t count, off_t offset) {
    const char* at = static_cast<const char*>(bytes);
    size_t done = 0;
    bool moved = transfer_fully(count, done, [&](size_t from) {
        return pwrite(fd, at + from, count - from, offset + static_cast<off_t>(from));
    });
    return all_written(moved, done, count);
}

bool read_whole_file(int fd, std::string& bytes) {
    struct stat st;
    if (fstat(fd, &st) != 0)
        return false;
    // One read of the size it has; a file that grows meanwhile is read on to its new end.
    bytes.resize(static_cast<size_t>(st.st_size) + 1);
    for (size_t at = 0;;) {
        size_t done = 0;
        bool read =
            pread_fully(fd, bytes.data() + at, bytes.size() - at, static_cast<off_t>(at), done);
        at += done;
        // The spare byte shows the end without another read: a file of 100 bytes leaves a buffer
        // of 101 short. If all 101 arrive, the buffer doubles to 202 and reading goes on at 101.
        // After a failure `bytes` holds what was read before it.
        if (!read || at < bytes.size()) {
            bytes.resize(at);
            return read;
        }
        bytes.resize(bytes.size() * 2);
    }
}

bool lock_whole_file(int fd, bool shared) {
    struct flock whole {};
    whole.l_type = shared ? F_RDLCK : F_WRLCK;
    whole.l_whence = SEEK_SET;
    // The zeroed `whole` has length 0, which reaches to the end of the file however far it grows,
    // and process id 0, which OFD locks require. The write lock needs `fd` open for writing, the
    // read lock for reading.
    return flock(fd, (shared ? LOCK_SH : LOCK_EX) | LOCK_NB) == 0 &&
           fcntl(fd, F_OFD_SETLK, &whole) == 0;
}

void unlock_whole_file(int fd) {
    struct flock whole {};
    whole.l_type = F_UNLCK;
    whole.l_whence = SEEK_SET;
    fcntl(fd, F_OFD_SETLK, &whole);
    flock(fd, LOCK_UN);
}

bool copy_whole_file(int from, int to) {
    struct stat st;
    if (fstat(from, &st) != 0)
        return false;
    off_t at = 0;
    while (at < st.st_size) {
        // sendfile moves `at` on itself and leaves the position of `from` unchanged. It may copy
        // less than asked, hence the loop; bytes added after fstat are not copied.
        ssize_t n = uninterrupted(
            [&] { return sendfile(to, from, &at, static_cast<size_t>(st.st_size - at)); });
        if (n < 0)
            return false;
        if (n == 0) {
            // The file shrank under the copy.
            errno = EIO;
            return false;
        }
    }
    return true;
}
