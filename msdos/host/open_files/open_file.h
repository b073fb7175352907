// An open file as a handle holds it: one interface, and a kind behind it for each thing a
// handle can hold (host_file.h, piped_input.h, device_file.h, image_drive_file.h). The handle
// table keeps them in its slots without asking which kind each one is.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dos_calls.h"
#include "dos_error.h"

// Which file an open file is, whatever name it was opened by: a sharing rule and the read
// caches compare these, never names.
struct file_identity {
    // `none` is a file that no name reaches (a device, a pipe): it is the same as nothing.
    enum class kind : uint8_t { none, host, image };
    kind of = kind::none;
    uint64_t where = 0; // the host's device number, or the drive of an image (0 for A)
    uint64_t which = 0; // the host's inode number, or where the directory entry lies

    bool is_file() const { return of != kind::none; }
};

inline bool same_file(const file_identity& a, const file_identity& b) {
    return a.is_file() && a.of == b.of && a.where == b.where && a.which == b.which;
}

class open_file {
  public:
    open_file(bool readable, bool writable) : readable_(readable), writable_(writable) {}
    virtual ~open_file() = default;
    open_file(const open_file&) = delete;
    open_file& operator=(const open_file&) = delete;

    // The access it was opened with; the handle table refuses the transfers it does not allow.
    bool readable() const { return readable_; }
    bool writable() const { return writable_; }

    // Up to `count` bytes; fewer only at the end, or a line at a time from a terminal.
    virtual dos_error read(char* bytes, size_t count, size_t& done) = 0;
    // `count` bytes; fewer when the disk is full. Writing no bytes to a file makes the current
    // position its end.
    virtual dos_error write(const char* bytes, size_t count, size_t& done) = 0;
    // Moves to `offset` from the start, the current position or the end (SEEK_SET, SEEK_CUR,
    // SEEK_END) and gives the new position.
    virtual dos_error seek(int64_t offset, int whence, uint32_t& position) = 0;
    virtual dos_error get_stamp(dos_file_time& stamp) = 0;
    virtual dos_error set_stamp(dos_file_time stamp) = 0;
    // What function 4400h reports: bit 7 for a character device, else the file's drive.
    virtual uint16_t device_information() const = 0;
    virtual file_identity identity() const = 0;

    // The program closes it: everything the file still owes is done (an image file's entry
    // written), and whatever must last once the program is told it is closed is made to last
    // here. Then what the host held for it is given up.
    virtual dos_error close() = 0;
    // The end of the run closes what the program left open, as MS-DOS does at its exit: as
    // close, but a descriptor that is one of the host's own standard streams stays as it is,
    // since the host goes on using it.
    virtual void close_at_end() { close(); }

    // Another handle changed the file: whatever this one keeps of it is out of date.
    virtual void forget_cached() {}
    // For an end of the program that closes nothing: what the program did is made visible to
    // whoever shares the host's descriptor (its offset brought to the file's position).
    virtual void settle() {}
    // Something besides this file moves the offset of the host's descriptor `fd` (the host
    // writing the console's output there, a second standard stream on it): a file served on
    // that descriptor is served at its offset from then on.
    virtual void offset_moved_elsewhere(int fd) { (void)fd; }
    // A new host descriptor on what the file reads and writes, sharing its offset, for a
    // console opened as this file (CON is what the standard streams are); the file follows
    // that offset from then on. -1 and no error when the file has no host descriptor.
    virtual dos_error share_descriptor(int& fd) {
        fd = -1;
        return dos_ok;
    }
    // One key for function 01h, -1 when none can be read: a terminal gives a key without
    // waiting for Enter, anything else its next byte.
    virtual int read_key();

  private:
    bool readable_;
    bool writable_;
};
