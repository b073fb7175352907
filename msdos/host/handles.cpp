#include "host/handles.h"

#include <sys/stat.h>

#include "host/open_files/host_descriptors.h"
#include "host/open_files/host_file.h"

namespace {

// What any handle has cached of the file `changed` is out of date.
void forget_cached_of(const file_identity& changed) {
    for (std::unique_ptr<open_file>& file : the_handle_table().slots)
        if (file != nullptr && same_file(file->identity(), changed))
            file->forget_cached();
}

// Puts the standard streams on the descriptors `standard` gives. Two of them on one host file
// may be one descriptor under two numbers (`<>file >&0`), whose offset each moves: those are
// served at the offset, as it stands.
void take_standard_streams(const int (&standard)[3]) {
    std::unique_ptr<open_file>* slots = the_handle_table().slots;
    for (uint16_t h = 0; h < 3; ++h)
        slots[h] = standard[h] < 0 ? nullptr : standard_stream(h, standard[h]);
    for (uint16_t a = 0; a < 3; ++a)
        for (uint16_t b = a + 1; b < 3; ++b)
            if (slots[a] != nullptr && slots[b] != nullptr &&
                same_file(slots[a]->identity(), slots[b]->identity())) {
                slots[a]->offset_moved_elsewhere(standard[a]);
                slots[b]->offset_moved_elsewhere(standard[b]);
            }
    the_handle_table().ready = true;
}

void make_ready() {
    if (!the_handle_table().ready)
        take_standard_streams({0, 1, 2});
}

} // namespace

open_file* file_of_handle(uint16_t handle) {
    make_ready();
    if (handle >= handle_limit)
        return nullptr;
    return the_handle_table().slots[handle].get();
}

dos_error add_handle(std::unique_ptr<open_file> file, uint16_t& handle) {
    make_ready();
    // A file just created was emptied: what any other handle kept of it (one that reached it
    // past the sharing rule, as another process changed a name meanwhile) is out of date.
    forget_cached_of(file->identity());
    for (uint16_t h = 0; h < handle_limit; ++h) {
        if (the_handle_table().slots[h] == nullptr) {
            the_handle_table().slots[h] = std::move(file);
            handle = h;
            return dos_ok;
        }
    }
    file->close();
    return dos_too_many_open_files;
}

dos_error close_handle(uint16_t handle) {
    if (file_of_handle(handle) == nullptr)
        return dos_invalid_handle;
    std::unique_ptr<open_file> closing = std::move(the_handle_table().slots[handle]);
    forget_cached_of(closing->identity());
    return closing->close();
}

bool file_is_open(const file_identity& file) {
    make_ready();
    for (std::unique_ptr<open_file>& held : the_handle_table().slots)
        if (held != nullptr && same_file(held->identity(), file))
            return true;
    return false;
}

dos_error read_handle(uint16_t handle, char* bytes, size_t count, size_t& done) {
    done = 0;
    open_file* file = file_of_handle(handle);
    if (file == nullptr)
        return dos_invalid_handle;
    if (!file->readable())
        return dos_access_denied;
    return file->read(bytes, count, done);
}

dos_error write_handle(uint16_t handle, const char* bytes, size_t count, size_t& done) {
    done = 0;
    open_file* file = file_of_handle(handle);
    if (file == nullptr)
        return dos_invalid_handle;
    if (!file->writable())
        return dos_access_denied;
    dos_error e = file->write(bytes, count, done);
    // Even a write that failed halfway may have changed the file.
    forget_cached_of(file->identity());
    return e;
}

dos_error seek_handle(uint16_t handle, int64_t offset, int whence, uint32_t& position) {
    open_file* file = file_of_handle(handle);
    if (file == nullptr)
        return dos_invalid_handle;
    return file->seek(offset, whence, position);
}

dos_error get_handle_stamp(uint16_t handle, dos_file_time& stamp) {
    open_file* file = file_of_handle(handle);
    if (file == nullptr)
        return dos_invalid_handle;
    return file->get_stamp(stamp);
}

dos_error set_handle_stamp(uint16_t handle, dos_file_time stamp) {
    open_file* file = file_of_handle(handle);
    if (file == nullptr)
        return dos_invalid_handle;
    return file->set_stamp(stamp);
}

void close_all_handles() {
    for (std::unique_ptr<open_file>& file : the_handle_table().slots) {
        if (file != nullptr)
            file->close_at_end();
        file = nullptr;
    }
    the_handle_table().ready = false;
}

void reset_handles() {
    close_all_handles();
    make_ready();
}

void reset_handles(const int (&standard)[3]) {
    close_all_handles();
    take_standard_streams(standard);
}

void settle_all_handles() {
    for (std::unique_ptr<open_file>& file : the_handle_table().slots)
        if (file != nullptr)
            file->settle();
}

void host_writes_to(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return;
    for (std::unique_ptr<open_file>& file : the_handle_table().slots)
        if (file != nullptr)
            file->offset_moved_elsewhere(fd);
    forget_cached_of(host_file_identity(st));
}
