/*
 * Answers a request for help or for the version, given as the program's first argument, by
 * printing a text and ending the process with status 0. Other command lines return to the caller
 * with nothing printed. Both texts are built from the host program's own name and the default
 * MS-DOS version.
 */
#include "host/help_and_version.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/errors.h"
#include "host/host_dos.h"

#ifndef PROGRAMS_VERSION
#error "PROGRAMS_VERSION must give the version of the programs"
#endif

namespace {

// The minor number is padded to two digits: 3 and 5 give "3.05", not "3.5".
std::string default_version() {
    char text[8];
    std::snprintf(text, sizeof text, "%u.%02u", default_major_version, default_minor_version);
    return text;
}

// What every program on the host shares: the settings it runs with.
std::string help_text() {
    return std::string(host_program_help.usage) +
           "\n"
           "It runs over a small MS-DOS of its own, set up by environment variables:\n"
           "  MSDOS_DRIVE_A ... MSDOS_DRIVE_Z  a host folder or a disk image file as that drive\n"
           "                                   (none set: drive C is the working folder)\n"
           "  MSDOS_CURRENT_DRIVE              the current drive's letter (C)\n"
           "  MSDOS_VERSION                    the version MS-DOS reports, as 2.11 (" +
           default_version() + ")\n" + "See " + host_program_help.name + "(1).\n";
}

std::string version_text() {
    return std::string(host_program_help.name) + " " + PROGRAMS_VERSION + "\n" +
           "over the host's MS-DOS, which reports version " + default_version() +
           " unless MSDOS_VERSION sets another\n";
}

// The whole argument must match, case included; a null `b` means there is no second spelling.
bool is_one_of(const char* argument, const char* a, const char* b = nullptr) {
    return std::strcmp(argument, a) == 0 || (b != nullptr && std::strcmp(argument, b) == 0);
}

[[noreturn]] void answer(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    // Output is buffered, so a full disk may show only at this flush; ferror also catches a
    // failure during fputs.
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        refuse_to_start(std::string("standard output: ") + std::strerror(errno));
    std::exit(0);
}

} // namespace

void answer_help_or_version(int argc, const char* const* argv) {
    // Without an argument, argv[1] is no string that strcmp could read.
    if (argc < 2)
        return;
    if (is_one_of(argv[1], "--help", "-h"))
        answer(help_text());
    if (is_one_of(argv[1], "--version"))
        answer(version_text());
}
