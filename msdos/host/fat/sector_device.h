// What the file system stands on: a device of whole sectors, numbered from 0, read and written
// a run of sectors at a time. Each kind of disk (an image file, a container read through a
// library) is one kind of device; a volume's view of a disk (a partition, an interleave) is
// one too, so the file system code never asks which it has.
#pragma once

#include <cstdint>
#include <string>

namespace fat {

class sector_device {
  public:
    virtual ~sector_device() = default;
    virtual uint32_t sector_size() const = 0;
    virtual uint32_t sector_count() const = 0;
    // False for a write-protected disk: every write fails.
    virtual bool writable() const = 0;
    // `count` sectors from `first`, into or out of `count` * sector_size() bytes. False when a
    // sector lies at or past sector_count(), for a write that the device does not take, or when
    // the host fails.
    virtual bool read(uint32_t first, uint32_t count, uint8_t* bytes) = 0;
    virtual bool write(uint32_t first, uint32_t count, const uint8_t* bytes) = 0;
    // Every write so far on the disk itself, past the host's caches, so that a power cut after
    // it keeps them; false when the host fails.
    virtual bool sync() = 0;
    // Whether another program changed the disk since the last time this was asked (or since
    // it was opened), as MS-DOS asks a drive whether its diskette was changed.
    virtual bool changed_by_another() = 0;
    // The host file that holds the disk, by its device and inode numbers, so that the host
    // lets no other name of it reach the file while the disk is in use; false for a disk kept
    // in no host file of its own.
    virtual bool host_file(uint64_t& device, uint64_t& inode) const {
        (void)device;
        (void)inode;
        return false;
    }
    // What a disk keeps for the end of the run goes out: a container, which is rewritten whole,
    // takes the sectors written to it then. False with a one-line `reason` when that fails; the
    // disk takes no writes after it.
    virtual bool write_back(std::string& reason) {
        (void)reason;
        return true;
    }

  protected:
    bool inside(uint32_t first, uint32_t count) const {
        return first <= sector_count() && count <= sector_count() - first;
    }
};

} // namespace fat
