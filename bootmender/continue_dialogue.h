// The question after a refused opening or deletion: "Continue ? (Y/N) ", answered by single
// keys on the console.
#pragma once

// True when standard input and standard output are both character devices, so that the
// question can be asked and the keys seen as they are typed.
bool can_ask_to_continue();

// Asks, and reads keys until Y or N (either case). The end of input counts as N.
bool ask_to_continue();
