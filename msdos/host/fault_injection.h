// A test facility: makes a chosen interrupt 21h call of a run fail, and logs every call.
//   MSDOS_CALL_LOG=FILE   one line per call, "N AH AL" (N from 1, AH and AL in hex), written
//                         as the call is made
//   MSDOS_FAIL_CALL=N     the N-th call fails ...
//   MSDOS_FAIL_ERROR=E    ... with the carry flag and error code E, touching nothing, or
//   MSDOS_FAIL_WRITE=K    ... if it is a write, by writing only its first K bytes
//   MSDOS_FAIL_AGAIN=M    the M-th call fails too, in the same way
#pragma once

#include "int21.h"

// Logs the call and gives true when it has been answered here in place of the service.
// `r.cx` may be lowered for a short write, which the service then carries out.
bool inject_fault(dos_registers& r);
