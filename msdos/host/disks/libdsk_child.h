// The side of a container's LibDsk process that runs LibDsk: it opens the container in the
// memory file the host lends it, reads every sector into the memory the two share, and then,
// for each write-back, has LibDsk rewrite the container and reads it back to check it. The
// host's side is libdsk_container.h.
#pragma once

#include <cstdint>
#include <string>

#include "disks/isolated_process.h"
#include "disks/libdsk_container.h"

namespace disks {

// How the child answers the read.
enum answer_code : uint32_t { answer_read, answer_not_a_container, answer_refused };

// Why a container's bytes could not be copied into memory, errno telling.
std::string no_working_copy();

// An empty file in memory, for a container's bytes.
int memory_file();

// The child's life: the read when it starts, then, for each write-back of the run, the rewrite
// and its check, which the host need not wait for to write the new container.
void serve_in_child(isolated_channel& channel);

} // namespace disks
