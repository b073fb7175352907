// The signals that end a program from outside: SIGINT, SIGTERM, SIGHUP and SIGQUIT. Their
// handler only notes which came; the host ends the program where no service is half done,
// between two services or in a wait for input, which the signal cuts short.
#pragma once

#include <cstddef>
#include <sys/types.h>

// Takes the four signals, but for one that the program was started with ignored (as nohup
// starts it with SIGHUP), which stays ignored.
void take_ending_signals();

// The signal that came, or 0 while none has.
int ending_signal();

// Ends the process as `signal` does by its default action, so that whoever started it sees it
// was ended by that signal.
[[noreturn]] void die_of(int signal);

// One read of `fd`, as much as it has once it has anything, waiting for as long as it takes
// unless an ending signal comes: then -1 with errno EINTR, nothing read.
ssize_t read_unless_ending(int fd, void* bytes, size_t count);
