/*
 * Serves a host file in one of two ways: at a position noted here, with positioned reads through
 * the cache, or at the descriptor's own offset. The constructor chooses the first for a readable
 * regular file not opened for appending, and offset_moved_elsewhere drops back to the second for
 * good. While the first holds, settled_ tells whether the real offset agrees with position_, and
 * bring_offset_to_position makes it agree.
 */
#include "host/open_files/host_file.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "host/errors.h"

file_identity host_file_identity(const struct stat& st) {
    file_identity identity;
    identity.of = file_identity::kind::host;
    identity.where = static_cast<uint64_t>(st.st_dev);
    identity.which = static_cast<uint64_t>(st.st_ino);
    return identity;
}

// Served from where the descriptor's offset is now, if the handle reads a regular file and its
// writes do not all go to the end.
host_file::host_file(int fd, bool readable, bool writable, uint8_t drive)
    : descriptor_file(fd, readable, writable), drive_(drive) {
    struct stat st;
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return;
    // Set before the access checks, so a file open only for writing or appending has an identity
    // too.
    identity_ = host_file_identity(st);
    if (!readable || (flags & O_APPEND) != 0)
        return;
    off_t here = lseek(fd, 0, SEEK_CUR);
    if (here < 0)
        return;
    positioned_ = true;
    position_ = here;
}

host_file::~host_file() {
    if (created_in_ >= 0)
        ::close(created_in_);
}

void host_file::make_durable_at_close(int created_in) {
    durable_ = true;
    created_in_ = created_in;
}

dos_error host_file::read(char* bytes, size_t count, size_t& done) {
    if (!positioned_)
        return read_descriptor(bytes, count, done);
    dos_error e = cache_.read(position_, bytes, count, done,
                              [this](int64_t at, char* into, size_t n, size_t& got) {
                                  return read_descriptor(into, n, got, at);
                              });
    position_ += static_cast<int64_t>(done);
    // Positioned reads leave the offset behind: 50 bytes read at 100 make position_ 150 while the
    // offset stays at 100. A read that gives nothing changes neither.
    settled_ = settled_ && done == 0;
    return e;
}

dos_error host_file::write(const char* bytes, size_t count, size_t& done) {
    done = 0;
    if (dos_error e = bring_offset_to_position(); e != dos_ok)
        return e;
    // The position matters only to a write of no bytes, which cuts the file there. Other writes go
    // to the offset settled above and advance it with position_, so settled_ stays true.
    dos_error e = write_at_offset(bytes, count, done, positioned_ ? position_ : -1);
    if (positioned_)
        position_ += static_cast<int64_t>(done);
    wrote_ = wrote_ || (e == dos_ok && (done > 0 || count == 0));
    return e;
}

// A position from the start is only noted; the others start from the descriptor's offset,
// and leave it right.
dos_error host_file::seek(int64_t offset, int whence, uint32_t& position) {
    if (positioned_ && whence == SEEK_SET) {
        if (offset < 0)
            return dos_general_failure;
        // Compared before position_ changes: only a seek to the place already held keeps the
        // offset settled. No host call is made until something needs the offset.
        settled_ = settled_ && position_ == offset;
        position_ = offset;
        position = static_cast<uint32_t>(offset);
        return dos_ok;
    }
    int64_t moved = 0;
    if (dos_error e = move_offset(offset, whence, moved); e != dos_ok)
        return e;
    // move_offset settled the offset before moving it, so position_ just follows and settled_
    // still holds.
    if (moved >= 0 && positioned_)
        position_ = moved;
    position = moved < 0 ? 0 : static_cast<uint32_t>(moved);
    return dos_ok;
}

void host_file::offset_moved_elsewhere(int fd) {
    if (fd != fd_)
        return;
    // Must come before positioned_ is cleared, since it does nothing afterwards.
    bring_offset_to_position();
    positioned_ = false;
    cache_.drop();
}

dos_error host_file::close() {
    // The sync needs fd_, which the base close gives up. A failed sync is the error reported, but
    // the file is closed all the same.
    dos_error made = make_last();
    dos_error closed = descriptor_file::close();
    return made != dos_ok ? made : closed;
}

void host_file::close_at_end() {
    make_last();
    descriptor_file::close_at_end();
}

// A file system that cannot sync such a file (EINVAL, EROFS) holds nothing that a sync would
// keep.
dos_error host_file::make_last() {
    auto failed = [](int result) { return result != 0 && errno != EINVAL && errno != EROFS; };
    dos_error e = dos_ok;
    if (durable_ && (wrote_ || created_in_ >= 0) && failed(fdatasync(fd_)))
        e = last_sync_error();
    if (created_in_ >= 0) {
        // The folder is synced even when the data sync failed, and the first error is kept.
        if (failed(fsync(created_in_)) && e == dos_ok)
            e = last_sync_error();
        ::close(created_in_);
        // Keeps the destructor, or a second call, from closing the folder's descriptor again.
        created_in_ = -1;
    }
    wrote_ = false;
    return e;
}

dos_error host_file::bring_offset_to_position() {
    if (!positioned_ || settled_)
        return dos_ok;
    if (lseek(fd_, static_cast<off_t>(position_), SEEK_SET) < 0)
        return last_host_error();
    settled_ = true;
    return dos_ok;
}
