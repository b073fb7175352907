// Work done in a child process of its own, for code that is not ours and reads hostile input:
// a crash, a corrupted heap or a hang there ends the child, never the run. The child lives as
// long as its process object; the two exchange messages, and share one block of memory and any
// files the parent lends it for what is too big to send.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace disks {

// The child's end of the exchange.
class isolated_channel {
  public:
    // The parent's next message; false once the parent has ended or stopped listening.
    bool listen(std::string& message);
    bool tell(const std::string& message);
    // The memory that the parent sees too.
    uint8_t* shared() const { return shared_; }
    // The child's descriptor of the parent's lent file `n`, in the order they were lent.
    int lent(size_t n) const { return lent_.at(n); }

  private:
    friend class isolated_process;
    isolated_channel(int socket, uint8_t* shared, std::vector<int> lent)
        : socket_(socket), shared_(shared), lent_(std::move(lent)) {}
    int socket_;
    uint8_t* shared_;
    std::vector<int> lent_;
};

class isolated_process {
  public:
    isolated_process() = default;
    isolated_process(const isolated_process&) = delete;
    isolated_process& operator=(const isolated_process&) = delete;
    // Stops the child, as stop() does, and gives back the shared memory.
    ~isolated_process();

    // Starts `child` in a process of its own, with a copy of this one's memory, `shared`
    // bytes of memory that both see (zeros at first) and the files open as `lent`; the child
    // ends when `child` returns. Its messages are not the program's: its standard output and
    // error go nowhere, and it holds none of the program's files but those lent. False with a
    // one-line `reason` when it cannot start.
    bool start(const std::function<void(isolated_channel&)>& child, size_t shared,
               const std::vector<int>& lent, std::string& reason);
    uint8_t* shared() const { return shared_; }

    bool tell(const std::string& message, std::string& reason);
    // The child's next message. False with a one-line `reason` when it crashed or ended
    // first, or said nothing within `seconds`, when it is killed; it hears nothing more.
    bool listen(unsigned seconds, std::string& message, std::string& reason);
    // The child told that there is no more, by the end of the exchange, and waited for as it
    // ends of itself; killed only when it has not ended a short while after. The shared memory
    // stays as the child left it.
    void stop();

  private:
    // Waits for the child, killed first when `kill_it`; gives its wait status.
    int reap(bool kill_it);
    // stop(), giving the child's wait status.
    int end_child();
    bool ended(std::string& reason);

    pid_t child_ = -1;
    int socket_ = -1;
    uint8_t* shared_ = nullptr;
    size_t shared_size_ = 0;
};

} // namespace disks
