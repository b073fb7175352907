#include "host/open_files/device_file.h"

#include <fcntl.h>
#include <memory>
#include <unistd.h>

#include "host/errors.h"
#include "host/handles.h"
#include "host/terminal.h"

int device_file::read_key() {
    return isatty(fd_) ? read_terminal_key(fd_) : open_file::read_key();
}

dos_error open_device(dos_device device, bool readable, bool writable, uint16_t& handle) {
    int fd = -1;
    if (device == dos_device::null) {
        fd = open("/dev/null", O_RDWR | O_CLOEXEC | O_NOCTTY);
    } else {
        uint16_t console = readable && !writable ? standard_input : standard_output;
        // The new handle shares the stream's descriptor. A handle that now holds a file of an
        // image drive is no console: the host's stream is.
        if (open_file* standard = file_of_handle(console); standard != nullptr)
            if (dos_error e = standard->share_descriptor(fd); e != dos_ok)
                return e;
        if (fd < 0)
            fd = fcntl(console, F_DUPFD_CLOEXEC, 3);
    }
    if (fd < 0)
        return last_host_error();
    return add_handle(std::make_unique<device_file>(fd, readable, writable), handle);
}
