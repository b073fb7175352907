// The terminal as function 01h uses it: one key at a time, without the terminal's own echo,
// and Ctrl-C a key like any other, as MS-DOS reads it. The terminal's own settings come back
// however the wait ends: the key, a signal that ends the program, or a stop (and the key
// mode again when the program goes on).
#pragma once

// One key from the terminal `fd`; Enter reads as carriage return. -1 when none can be read.
int read_terminal_key(int fd);
