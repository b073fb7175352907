// What the file system stands on: a device of whole sectors, numbered from 0, read and written
// a run of sectors at a time. Each kind of disk (an image file, a container read through a
// library) is one kind of device; a volume's view of a disk (a partition, an interleave) is
// one too, so the file system code never asks which it has.
#pragma once

#include <cstdint>
#include <string>

namespace disks {

class sector_device {
  public:
    virtual ~sector_device() = default;
    virtual uint32_t sector_size() const = 0;
    virtual uint32_t sector_count() const = 0;
    // False for a write-protected disk: every write fails.
    virtual bool writable() const = 0;
    // Why a disk that the host would let be written is write-protected all the same (a
    // container that could not be written back whole); empty for any other.
    virtual std::string why_write_protected() const { return {}; }
    // `count` sectors from `first`, into or out of `count` * sector_size() bytes. False when a
    // sector lies at or past sector_count(), for a write that the device does not take, or when
    // the host fails.
    virtual bool read(uint32_t first, uint32_t count, uint8_t* bytes) = 0;
    virtual bool write(uint32_t first, uint32_t count, const uint8_t* bytes) = 0;
    // Every write so far on the disk itself, past the host's caches, so that a power cut after
    // it keeps them; false when the host fails, or when the disk cannot take them.
    virtual bool sync() = 0;
    // Every write so far reaches the disk before any that follows: a sync, where the disk puts
    // each write out as it comes; nothing, where it puts out all of them at once at a sync.
    virtual bool keep_order() { return sync(); }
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
    // At the end of the run: what the disk holds that is not yet on the disk goes out (a
    // container takes the changes made since the last sync). False with a one-line `reason`
    // when that fails, now or at an earlier sync; the disk takes no writes after it.
    virtual bool write_back(std::string& reason) {
        (void)reason;
        return true;
    }
    // Whether a sync failed to put the disk out, and why (a one-line `reason`).
    virtual bool put_out_failed(std::string& reason) const {
        (void)reason;
        return false;
    }

  protected:
    bool inside(uint32_t first, uint32_t count) const {
        return first <= sector_count() && count <= sector_count() - first;
    }
};

} // namespace disks
