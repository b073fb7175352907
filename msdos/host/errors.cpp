/*
 * Turns errno values into MS-DOS codes through one switch. last_host_error and last_sync_error
 * read the current errno, so they must be called before another call can change it. The reporting
 * functions write to standard error, and refuse_to_start then ends the process.
 */
#include "host/errors.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

dos_error dos_error_from_errno(int error) {
    switch (error) {
    case ENOENT:
        return dos_file_not_found;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return dos_path_not_found;
    case EMFILE:
    case ENFILE:
        return dos_too_many_open_files;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EEXIST:
    case ENOTEMPTY:
    // MS-DOS answers a full directory with "access denied"; a short write is its only sign
    // of a full disk, and the write service gives that itself.
    case ENOSPC:
    case EDQUOT:
        return dos_access_denied;
    case EBADF:
        return dos_invalid_handle;
    case ENOMEM:
        return dos_insufficient_memory;
    case ETXTBSY:
    case EBUSY:
        return dos_sharing_violation;
    default:
        return dos_general_failure;
    }
}

dos_error last_host_error() {
    return dos_error_from_errno(errno);
}

dos_error last_sync_error() {
    // Tested before the general mapping, which would turn ENOSPC and EDQUOT into access denied and
    // EFBIG into a general failure.
    if (is_disk_full(errno))
        return dos_disk_full;
    if (errno == EIO)
        return dos_write_fault;
    return last_host_error();
}

bool is_disk_full(int error) {
    return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

void report_problem(const std::string& problem) {
    std::fprintf(stderr, "msdos: %s\n", problem.c_str());
    std::fflush(stderr);
}

void refuse_to_start(const std::string& problem) {
    report_problem(problem);
    // Ends at once, running no atexit handlers or static destructors.
    std::_Exit(2);
}
