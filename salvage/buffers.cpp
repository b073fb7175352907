#include "buffers.h"

DOS_DATA dos_buffer<temp_directory_limit + 1> temp_directory;
DOS_DATA dos_buffer<block_size> header_buffer;
DOS_DATA dos_buffer<block_size> block_buffer;
DOS_DATA dos_buffer<100> temp_file_path;
DOS_DATA dos_buffer<4096> lost_file_buffer;
