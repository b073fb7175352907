/*
 * Hands each call on to the FAT file in `file_`, which keeps the position that read, write and
 * seek share; only seek does arithmetic of its own.
 */
#include "host/open_files/image_drive_file.h"

#include <cstdio>

dos_error image_drive_file::read(char* bytes, size_t count, size_t& done) {
    return file_->read(reinterpret_cast<uint8_t*>(bytes), count, done);
}

dos_error image_drive_file::write(const char* bytes, size_t count, size_t& done) {
    return file_->write(reinterpret_cast<const uint8_t*>(bytes), count, done);
}

// As on the host's files: a position before the start is refused, and so is one that MS-DOS's
// 32 bits cannot hold.
dos_error image_drive_file::seek(int64_t offset, int whence, uint32_t& position) {
    int64_t from = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? file_->position() : file_->size();
    int64_t moved = from + offset;
    // Checked in 64 bits before the cast: with a size of 100, offset -101 from the end gives -1,
    // which would otherwise wrap to 4294967295. A refusal leaves the file's position and
    // `position` as they were.
    if (moved < 0 || moved > int64_t{UINT32_MAX})
        return dos_general_failure;
    file_->seek(static_cast<uint32_t>(moved));
    position = static_cast<uint32_t>(moved);
    return dos_ok;
}

dos_error image_drive_file::get_stamp(dos_file_time& stamp) {
    stamp = file_->stamp();
    return dos_ok;
}

file_identity image_drive_file::identity() const {
    file_identity identity;
    identity.of = file_identity::kind::image;
    identity.where = drive_;
    identity.which = file_->entry_key();
    return identity;
}
