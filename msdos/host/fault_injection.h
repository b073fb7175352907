// A test facility: makes a chosen call of a run fail, and logs every call.
//   MSDOS_CALL_LOG=FILE   one line per call, "N AH AL" for interrupt 21h (N from 1, AH and AL in
//                         hex) and "N INT25 AL" for interrupt 25h (AL the drive, 00 for A),
//                         and for a call on a file the name it gave or its handle was opened
//                         under, written as the call is made
//   MSDOS_FAIL_CALL=N     the N-th call fails ... or, as FF#K or FFSS#K, the K-th call (from 1)
//                         of function FFh, or of function FFh with subfunction SSh in AL, or as
//                         FF@NAME#K or FFSS@NAME#K, the K-th of those calls on the file NAME, or
//                         as INT25#K the K-th absolute read (interrupt 25h) ...
//   MSDOS_FAIL_ERROR=E    ... with the carry flag and error code E (for interrupt 25h, E is the
//                         word in AX: 1032 for 0408h, sector not found), touching nothing, or
//   MSDOS_FAIL_WRITE=K    ... if it is a write, by writing only its first K bytes
//   MSDOS_FAIL_AGAIN=M    a second call, given in the same forms, fails too, in the same way
// A call of a function that MS-DOS cannot fail (the version, the current drive, exit, the drive
// parameter block, ...) is counted and logged, but never failed.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "host/services/service_table.h"
#include "int21.h"

// How fault injection takes a call of `function` with `subfunction` in AL: whether a fault may
// fail it, where the file it is on is found, and what it does to the handles known by a name.
struct call_handling {
    bool can_fail;
    bool gives_a_name;    // at DS:DX
    bool on_a_handle;     // the handle in BX
    bool opens_a_handle;  // the handle in AX, when it succeeds
    bool closes_a_handle; // the handle in BX, when it succeeds
};
call_handling handling_of(uint8_t interrupt, uint8_t function, uint8_t subfunction);
// The same for interrupt 21h.
inline call_handling handling_of(uint8_t function, uint8_t subfunction) {
    return handling_of(dos_interrupt::functions, function, subfunction);
}

// The call that MSDOS_FAIL_CALL aims at.
class call_target {
  public:
    // Takes "N", "FF#K", "FFSS#K", "FF@NAME#K", "FFSS@NAME#K" or "INT25#K"; false for anything
    // else. "0" aims at no call. NAME is a file name without a folder.
    bool parse(const char* text);
    // Counts one call of the run, of `interrupt` (21h with `function` in AH, or 25h), and gives
    // true when it is the one aimed at. `file` is the name that the call gives, or that its
    // handle was opened under; "" for a call on no file. Its last component is compared with
    // NAME, case ignored.
    bool hit(uint8_t interrupt, uint8_t function, uint8_t subfunction, const std::string& file);
    // The same for a call of interrupt 21h.
    bool hit(uint8_t function, uint8_t subfunction, const std::string& file = "") {
        return hit(dos_interrupt::functions, function, subfunction, file);
    }
    // Counts from the start again, for the next run.
    void restart() { seen_ = 0; }

  private:
    unsigned long occurrence_ = 0; // 0: no call
    bool by_interrupt_ = false;    // INT25#K
    bool by_function_ = false;
    bool by_subfunction_ = false;
    uint8_t function_ = 0;
    uint8_t subfunction_ = 0;
    std::string file_; // "": a call on any file or none
    unsigned long seen_ = 0;
};

// What the settings ask for, read at the run's first call, and what the run has shown so far;
// the machine state holds it (machine.h).
struct fault_plan {
    bool read = false;
    int log = -1;
    call_target target;
    // A second call that fails in the same way.
    call_target again;
    bool with_error = false;
    uint16_t error = 0;
    bool short_write = false;
    uint16_t write_count = 0;
    unsigned long calls = 0;
    // The name each open handle was opened under, from the opening's request and answer.
    std::map<uint16_t, std::string> handle_names;
    // The call let through to its service, whose answer note_answer reads.
    call_handling handling{};
    uint16_t handle = 0;
    std::string file;

    // A run starts counting calls from 1 again, with no handle known by a name; the settings
    // are kept.
    void restart();
};

// Logs the call of `interrupt` and gives true when it has been answered here in place of the
// service. `r.cx` may be lowered for a short write, which the service then carries out.
bool inject_fault(uint8_t interrupt, dos_registers& r);
// Takes note of the service's answer to the call that inject_fault let through: the handle
// that an opening gave, or that a closing freed, so that later calls on it are known by the
// file's name.
void note_answer(const dos_registers& r);
