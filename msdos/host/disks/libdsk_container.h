// A disk image container read and written by LibDsk, which runs in a child process of its own
// (isolated_process.h): it is not ours, and on some damaged containers it writes past its own
// buffers. LibDsk reads a container by name, opens it for writing whenever it can and rewrites
// it from scratch when it is closed after a change, so it is only ever given a memory file
// holding a copy of the container's bytes. One process serves the container from its read to
// its rewrite, keeping it open between them; the sectors lie in memory that both share, and
// the memory file is shared too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "disks/container_codec.h"
#include "disks/disk.h"
#include "disks/isolated_process.h"
#include "host/posix_files.h"

namespace disks {

enum class container_outcome { read, not_a_container, refused };

// The opened file as a container that LibDsk recognises by its content: an in-memory disk
// (in_memory_disk.h) with LibDsk as its codec, and the volume on it; refused where LibDsk
// cannot read it, where no layout finds a volume in it, or where it holds a CP/M disk. A file
// that another disk of this run has open is no container to it.
disk_match libdsk_container_disk(opened_file& opened);

class libdsk_container final : public container_codec {
  public:
    // The container in the file open as `file`, read by the first of LibDsk's drivers that
    // recognises its kind by content; `reason` says why when one does but the container cannot
    // serve as a disk. `image` holds its sectors as long as this object lives.
    container_outcome read(int file, container_image& image, std::string& reason);

    // The container rewritten by LibDsk with the sectors that `changed` marks (1) taking their
    // bytes from the image that read gave, into the memory file rewritten(). A container that
    // LibDsk reads only compressed (TeleDisk's advanced compression) comes back uncompressed.
    // After a read, and again after each rewrite that read back alike: `changed` then marks
    // what changed since that one.
    bool rewrite(const std::vector<uint8_t>& changed, std::string& reason) override;
    int rewritten() const override { return file_.get(); }
    // After rewrite: whether LibDsk reads the rewritten container as it read the old one, every
    // sector that read before reading now and holding the image's bytes. LibDsk checks it
    // while the host goes on, from the moment that rewrite returns.
    bool reads_back_alike(std::string& reason) override;
    // LibDsk's process told there is no more and waited for.
    void end() override { process_.stop(); }

  private:
    // The container's bytes, in a memory file lent to LibDsk's process, which rewrites it.
    unique_fd file_;
    isolated_process process_;
    bool check_pending_ = false; // a rewrite's verdict not yet heard
};

} // namespace disks
