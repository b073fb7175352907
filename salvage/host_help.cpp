// What `salvage --help` says on the host, ahead of the host's settings.
#include "host/help_and_version.h"

// Adjacent literals join into one string, so each line of the output needs its own \n. The forms
// of the call are spelled out again in program_main's print_usage calls, so a changed option must
// be changed in both. -d counts only as argv[1], hence "first argument".
const program_help host_program_help = {
    "salvage",
    "usage: salvage [-d tmpdir] lostfile...\n"
    "       salvage < tempfile > textfile\n"
    "       salvage [-d tmpdir] -l\n"
    "       salvage [-d tmpdir] -s [folder]\n"
    "\n"
    "Recovers the text of each lost file named, a file that a text editor was editing when\n"
    "it stopped without saving, from the temp file that the editor left in the temp\n"
    "directory: TMP, else TEMP, else the current directory; -d tmpdir, as the first\n"
    "argument, overrides both. A lost file newer than its temp file is overwritten only\n"
    "after a question. With no lost file named and a temp file as standard input, writes\n"
    "that temp file's text to standard output (filter mode). With -l, lists the temp files of\n"
    "the temp directory, one line each, and changes nothing.\n",
};
