/*
 * Reads one key as one byte, FFh giving 255, not -1.
 */
#include "host/open_files/open_file.h"

int open_file::read_key() {
    char byte = 0;
    size_t done = 0;
    if (!readable() || read(&byte, 1, done) != dos_ok || done == 0)
        return -1;
    return static_cast<unsigned char>(byte);
}
