// Host files through POSIX, as several of the host's services need them.
#pragma once

#include <cstddef>
#include <string>
#include <sys/types.h>

// Whether `path` is a folder, or a symbolic link to one.
bool is_folder(const std::string& path);

// Whether the folder open as `folder` holds an entry `name`, whatever it is (a link too).
bool has_entry(int folder, const std::string& name);

// A host descriptor, closed when the object goes.
class unique_fd {
  public:
    unique_fd() = default;
    explicit unique_fd(int fd) : fd_(fd) {}
    unique_fd(unique_fd&& other) noexcept : fd_(other.release()) {}
    unique_fd& operator=(unique_fd&& other) noexcept {
        reset(other.release());
        return *this;
    }
    unique_fd(const unique_fd&) = delete;
    unique_fd& operator=(const unique_fd&) = delete;
    ~unique_fd() { reset(); }

    int get() const { return fd_; }
    bool is_open() const { return fd_ >= 0; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd = -1);

  private:
    int fd_ = -1;
};

// Every wait and transfer below goes on after a signal interrupted it (EINTR): the host's
// signal handlers only note what came, and a call that must be cut short by one waits in a
// way of its own (ending_signals.h).

// Closes `fd`. A close that a signal interrupts has closed the descriptor all the same (on
// Linux), so it is no failure, and is never tried again. False with errno otherwise.
bool close_descriptor(int fd);
// `fd` made another descriptor of what `from` is open on (dup2), the same way.
bool replace_descriptor(int from, int fd);
// The child `child` waited for until it ends, and how it ended in `status`; -1 with errno on
// failure.
pid_t wait_for_child(pid_t child, int& status);
// Whether `fd` has bytes to read, or has ended, before `deadline`, milliseconds of the
// monotonic clock (monotonic_ms); `timed_out` when not, false with errno on failure.
bool readable_before(int fd, long long deadline, bool& timed_out);
long long monotonic_ms();
// One send or receive on a socket, as much as it takes at once; -1 with errno on failure.
ssize_t send_some(int socket, const void* bytes, size_t count, int flags);
ssize_t receive_some(int socket, void* bytes, size_t count, int flags);

// Transfers that go on after a partial one. A false answer is the descriptor's failure, errno
// saying why, with `done` the bytes moved before it.

// One read, as much as the descriptor has at once; -1 on failure.
ssize_t read_some(int fd, void* bytes, size_t count);
// All `count` bytes, fewer only where the file ends.
bool read_fully(int fd, void* bytes, size_t count, size_t& done);
bool pread_fully(int fd, void* bytes, size_t count, off_t offset, size_t& done);
// All `count` bytes; a descriptor that takes no more and says nothing fails with ENOSPC.
bool write_fully(int fd, const void* bytes, size_t count, size_t& done);
bool write_fully(int fd, const void* bytes, size_t count);
bool pwrite_fully(int fd, const void* bytes, size_t count, off_t offset);
// Every byte of the file, from its start to its end.
bool read_whole_file(int fd, std::string& bytes);
// The whole file held against other programs: shared by readers, alone by a writer, both with
// flock and with an OFD lock (the kind QEMU takes, on single bytes), so that programs that use
// either kind see it held. False with errno when it is held already or cannot be locked.
bool lock_whole_file(int fd, bool shared);
// Both locks of the whole file let go.
void unlock_whole_file(int fd);
// Every byte of the file open as `from`, from its start to its end, written to `to` where it
// stands; the host copies them, without passing them through the program's memory.
bool copy_whole_file(int from, int to);
