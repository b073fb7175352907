// A file of an image drive as an open file: the FAT volume's file, read and written at its
// own position; its entry (size, date, time, archive bit) is written when it is closed.
#pragma once

#include <memory>

#include "fat/fat_file.h"
#include "host/open_files/open_file.h"

class image_drive_file final : public open_file {
  public:
    image_drive_file(std::unique_ptr<fat::file> file, bool readable, bool writable, uint8_t drive)
        : open_file(readable, writable), file_(std::move(file)), drive_(drive) {}

    dos_error read(char* bytes, size_t count, size_t& done) override;
    dos_error write(const char* bytes, size_t count, size_t& done) override;
    dos_error seek(int64_t offset, int whence, uint32_t& position) override;
    dos_error get_stamp(dos_file_time& stamp) override;
    dos_error set_stamp(dos_file_time stamp) override { return file_->set_stamp(stamp); }
    uint16_t device_information() const override { return drive_; }
    file_identity identity() const override;
    dos_error close() override { return file_->close(); }

  private:
    std::unique_ptr<fat::file> file_;
    uint8_t drive_;
};
