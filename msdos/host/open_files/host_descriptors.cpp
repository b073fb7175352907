/*
 * Picks the class of an open file by asking the host what the descriptor is, so that a character
 * device behaves as one even when a folder drive opened it by name.
 */
#include "host/open_files/host_descriptors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/host_dos.h"
#include "host/open_files/device_file.h"
#include "host/open_files/host_file.h"
#include "host/open_files/piped_input.h"

namespace {

bool is_character_device(int fd) {
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISCHR(st.st_mode);
}

} // namespace

std::unique_ptr<open_file> file_on_descriptor(int fd, bool readable, bool writable, uint8_t drive) {
    if (is_character_device(fd))
        return std::make_unique<device_file>(fd, readable, writable);
    return std::make_unique<host_file>(fd, readable, writable, drive);
}

std::unique_ptr<open_file> file_of_folder_drive(int fd, bool readable, bool writable, uint8_t drive,
                                                int created_in) {
    if (is_character_device(fd)) {
        // A device is not made durable, so the folder's descriptor has no further owner and is
        // closed here.
        if (created_in >= 0)
            ::close(created_in);
        return std::make_unique<device_file>(fd, readable, writable);
    }
    auto file = std::make_unique<host_file>(fd, readable, writable, drive);
    file->make_durable_at_close(created_in);
    return file;
}

std::unique_ptr<open_file> standard_stream(uint16_t handle, int fd) {
    int flags = fcntl(fd, F_GETFL);
    struct stat st;
    if (flags < 0 || fstat(fd, &st) != 0)
        return nullptr;
    // The access mode is a field of values, not separate bits: O_RDWR differs from both others and
    // so passes both tests.
    bool readable = (flags & O_ACCMODE) != O_WRONLY;
    bool writable = (flags & O_ACCMODE) != O_RDONLY;
    uint8_t drive = static_cast<uint8_t>(settings().current_drive);
    // A pipe on another handle becomes a host_file, which then works at the descriptor's offset.
    if (handle == standard_input && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)))
        return std::make_unique<piped_input>(fd, readable, writable, drive);
    return file_on_descriptor(fd, readable, writable, drive);
}
