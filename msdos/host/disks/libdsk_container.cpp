#include "disks/libdsk_container.h"

#include <sys/stat.h>

#include "disks/container_tracks.h"
#include "disks/cpm_directory.h"
#include "disks/in_memory_disk.h"
#include "disks/libdsk_child.h"
#include "disks/process_messages.h"
#include "host/posix_files.h"

namespace disks {

namespace {

// Long enough for LibDsk on any diskette's container; a container it loops on is refused.
constexpr unsigned libdsk_seconds = 20;

const char* const nonsense = "LibDsk's process gave an answer that makes no sense";

// No diskette's container comes near either size; a file outside them is no container to ask
// LibDsk about (its drivers fail on a file too short for their headers, rather than decline it).
constexpr off_t smallest_container = 128;
constexpr off_t largest_container = 16 << 20;

} // namespace

disk_match libdsk_container_disk(opened_file& opened) {
    struct stat status {};
    int fd = opened.file->descriptor();
    // A container is written back whole: two copies of it in one run would undo each other.
    if (opened.file->shared() || fstat(fd, &status) != 0 || status.st_size < smallest_container ||
        status.st_size > largest_container)
        return disk_match{};
    auto codec = std::make_unique<libdsk_container>();
    container_image image;
    std::string reason;
    switch (codec->read(fd, image, reason)) {
    case container_outcome::not_a_container:
        return disk_match{};
    case container_outcome::refused:
        return disk_match::refused(reason);
    case container_outcome::read:
        break;
    }
    std::unique_ptr<in_memory_disk> disk =
        in_memory_disk::open(opened.file, std::move(codec), image, reason);
    if (disk == nullptr)
        return disk_match::refused(reason);
    layout_match layout = find_volume(*disk, opened.partition);
    if (layout.outcome != layout_outcome::found &&
        holds_cpm_directory(*disk, image.sectors_per_track))
        return disk_match::refused("the container holds a CP/M disk, not an MS-DOS one");
    return disk_match::of(std::move(disk), std::move(layout));
}

container_outcome libdsk_container::read(int file, container_image& image, std::string& reason) {
    file_ = unique_fd(memory_file());
    if (!file_.is_open() || !copy_whole_file(file, file_.get())) {
        reason = no_working_copy();
        return container_outcome::refused;
    }
    std::string answer;
    if (!process_.start(serve_in_child, most_container_bytes, {file_.get()}, reason) ||
        !process_.listen(libdsk_seconds, answer, reason))
        return container_outcome::refused;
    message_reader in(answer);
    uint32_t code = in.number();
    if (code == answer_not_a_container && in.ok())
        return container_outcome::not_a_container;
    if (code == answer_refused) {
        reason = in.text();
        if (in.ok())
            return container_outcome::refused;
    }
    if (code == answer_read) {
        image.kind = in.text();
        image.writable = in.number() != 0;
        image.sector_size = in.number();
        image.cylinders = in.number();
        image.heads = in.number();
        image.sectors_per_track = in.number();
        image.readable = in.bytes();
        uint64_t bytes = uint64_t{image.sector_count()} * image.sector_size;
        if (in.ok() && image.readable.size() == image.sector_count() &&
            bytes <= most_container_bytes) {
            image.bytes = std::span<uint8_t>(process_.shared(), bytes);
            return container_outcome::read;
        }
    }
    reason = nonsense;
    return container_outcome::refused;
}

bool libdsk_container::rewrite(const std::vector<uint8_t>& changed, std::string& reason) {
    // The check of a rewrite whose new file was given up before it was asked for.
    if (check_pending_ && !reads_back_alike(reason))
        return false;
    message_writer request;
    request.bytes(changed);
    std::string answer;
    if (!process_.tell(request.message(), reason) ||
        !process_.listen(libdsk_seconds, answer, reason))
        return false;
    message_reader in(answer);
    uint32_t code = in.number();
    if (code == 0 && in.ok()) {
        check_pending_ = true;
        return true;
    }
    std::string failure = in.text();
    reason = code == 1 && in.ok() ? failure : nonsense;
    return false;
}

bool libdsk_container::reads_back_alike(std::string& reason) {
    check_pending_ = false;
    std::string answer;
    if (!process_.listen(libdsk_seconds, answer, reason))
        return false;
    message_reader in(answer);
    std::string failure = in.text();
    if (!in.ok()) {
        reason = nonsense;
        return false;
    }
    reason = failure;
    return failure.empty();
}

} // namespace disks
