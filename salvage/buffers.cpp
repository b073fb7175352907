/*
 * Sets aside some 18 KiB of fixed storage, defined once here.
 */
#include "buffers.h"

DOS_DATA dos_buffer<temp_directory_limit + 1> temp_directory;
DOS_DATA dos_buffer<block_size> header_buffer;
DOS_DATA dos_buffer<block_size> block_buffer;
DOS_DATA dos_buffer<16384> work_area;
