// A raw disk image file as a sector device: its sectors of 512 bytes one after another, as a
// disk holds them (a partial sector at the end is not one). A write-protected disk when asked
// to be, when the host does not let it be written, or when the file has no write permission
// bit at all (which root could override, but a write-protected disk it is for every user);
// else opened for writing. Locked for as long as it is open so that two runs never change one
// image at the same time; a program that takes no lock (mtools) may still write it meanwhile,
// and the volume notices. It is written in place and never changes size. Opened again in the
// same run beside the first (another partition of the disk on another letter), it is the
// same open file, with the same locks, and each disk takes the other's writes for its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <sys/stat.h>

#include "disks/sector_device.h"

namespace disks {

class raw_image_disk final : public sector_device {
  public:
    static constexpr uint32_t sector_bytes = 512;

    // Opens and locks the regular file at `path`; on failure gives nullptr and a one-line
    // `reason`. `beside_another`: where another disk of this run has the file open, this one
    // shares its open file and locks, rather than meet them as another program's.
    static std::unique_ptr<raw_image_disk> open(const std::string& path, bool write_protected,
                                                std::string& reason, bool beside_another = false);
    ~raw_image_disk() override;
    raw_image_disk(const raw_image_disk&) = delete;
    raw_image_disk& operator=(const raw_image_disk&) = delete;

    uint32_t sector_size() const override { return sector_bytes; }
    uint32_t sector_count() const override { return sector_count_; }
    bool writable() const override { return writable_; }
    bool read(uint32_t first, uint32_t count, uint8_t* bytes) override;
    bool write(uint32_t first, uint32_t count, const uint8_t* bytes) override;
    bool sync() override;
    // By the file's size and its modification and change times, against those after this
    // program's own last write: another program's write within the same tick of the host's
    // file clock, or between a write here and the look after it, goes unseen.
    bool changed_by_another() override;
    bool host_file(uint64_t& device, uint64_t& inode) const override {
        device = static_cast<uint64_t>(seen_.st_dev);
        inode = static_cast<uint64_t>(seen_.st_ino);
        return true;
    }
    // The open file, for a kind of disk that reads it whole (a container).
    int descriptor() const;
    // Whether another disk of this run has the file open too.
    bool shared() const;

  private:
    struct open_image;
    static bool hold_for_writing(open_image& image, int writer);
    raw_image_disk(std::shared_ptr<open_image> file, bool writable, uint32_t sector_count);
    std::shared_ptr<open_image> file_;
    bool writable_;
    uint32_t sector_count_;
    struct stat seen_ {};
};

} // namespace disks
