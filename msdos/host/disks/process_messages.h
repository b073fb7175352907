// The messages between the host and LibDsk's process (libdsk_container.cpp): numbers of four
// bytes from the lowest, and strings and byte blocks as their length and then their bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace disks {

class message_writer {
  public:
    void number(uint32_t n) {
        for (int shift = 0; shift < 32; shift += 8)
            bytes_ += static_cast<char>(n >> shift & 0xFF);
    }
    void text(const std::string& s) {
        number(static_cast<uint32_t>(s.size()));
        bytes_ += s;
    }
    void bytes(const std::vector<uint8_t>& b) {
        number(static_cast<uint32_t>(b.size()));
        bytes_.append(reinterpret_cast<const char*>(b.data()), b.size());
    }
    const std::string& message() const { return bytes_; }

  private:
    std::string bytes_;
};

// Reads what message_writer wrote; any read past the end makes ok() false.
class message_reader {
  public:
    explicit message_reader(const std::string& bytes) : bytes_(bytes) {}
    uint32_t number() {
        if (bytes_.size() - at_ < 4) {
            ok_ = false;
            return 0;
        }
        uint32_t n = 0;
        for (int shift = 0; shift < 32; shift += 8)
            n |= uint32_t{static_cast<uint8_t>(bytes_[at_++])} << shift;
        return n;
    }
    std::string text() {
        uint32_t size = number();
        if (!ok_ || bytes_.size() - at_ < size) {
            ok_ = false;
            return "";
        }
        std::string s = bytes_.substr(at_, size);
        at_ += size;
        return s;
    }
    std::vector<uint8_t> bytes() {
        std::string b = text();
        return std::vector<uint8_t>(b.begin(), b.end());
    }
    // Whether every read found its bytes and the message holds no more.
    bool ok() const { return ok_ && at_ == bytes_.size(); }

  private:
    const std::string& bytes_;
    size_t at_ = 0;
    bool ok_ = true;
};

} // namespace disks
