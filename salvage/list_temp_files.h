#pragma once

// salvage -l: every file of the temp directory whose name has the shape of a temp file name,
// one line each, sorted by name, with what a recovery would find in it: its drive, its date
// and time, the size of its text, whether it is complete, and the start of its first line.
// Opens each for reading only, and changes nothing.
void list_temp_files();
