#pragma once

// Recovers one lost file, named as on the command line, from its temp file in the temp
// directory. Every outcome is reported on the console; none ends the run.
void recover_file(const char* lost_file);
