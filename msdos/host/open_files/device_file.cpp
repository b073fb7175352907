/*
 * Takes keys straight from a terminal, otherwise through the base class.
 */
#include "host/open_files/device_file.h"

#include <unistd.h>

#include "host/terminal.h"

int device_file::read_key() {
    return isatty(fd_) ? read_terminal_key(fd_) : open_file::read_key();
}
