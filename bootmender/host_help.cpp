// What `bootmender --help` says on the host, ahead of the host's settings.
#include "host/help_and_version.h"

const program_help host_program_help = {
    "bootmender",
    "usage: bootmender\n"
    "\n"
    "Mends \"raw\" console output of the MS-DOS releases that DEC distributed for the\n"
    "DEC Rainbow 100 (2.05, 2.11 and 3.10): swaps the two bytes of a known pair in\n"
    "\\IO.SYS of the current drive, reports a file patched before or of another release,\n"
    "and leaves IO.SYS read-only, hidden and system. It takes no arguments.\n",
};
