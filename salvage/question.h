// The question salvage asks before it overwrites a lost file that is newer than its temp file.
#pragma once

enum class answer { yes, no, quit };

// Asks on standard output and reads single characters from standard input until one is y, n
// or q in either case. The rest of the line stays in the input for the next question. The end
// of the input, or a refused read, counts as q.
answer ask_to_recover_newer(const char* lost_file);
