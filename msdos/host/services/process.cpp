// Functions 00h, 30h, 1Ah and 4Ch, and the other ways a program ends: a signal from outside, and
// Ctrl-C read as a key.
#include <unistd.h>

#include "host/drives/drive.h"
#include "host/ending_signals.h"
#include "host/handles.h"
#include "host/machine.h"
#include "host/services/services.h"

dos_error service_terminate(dos_registers& r) {
    (void)r;
    service_exit(0);
}

dos_error service_exit_with_code(dos_registers& r) {
    service_exit(low_byte(r.ax));
}

dos_error service_get_version(dos_registers& r) {
    r.ax = make_word(settings().minor_version, settings().major_version);
    r.bx = 0;
    r.cx = 0;
    return dos_ok;
}

dos_error service_set_transfer_address(dos_registers& r) {
    machine().transfer.name(r);
    return dos_ok;
}

void end_by(int signal) {
    settle_all_handles();
    write_back_drives();
    die_of(signal);
}

void end_if_signalled() {
    if (int signal = ending_signal(); signal != 0)
        end_by(signal);
}

// A file of an image drive is complete only once closed: its entry gets its size then; a
// container image is rewritten only then. One that cannot be ends the run with status 2. A
// signal that came meanwhile ends it once the drives are written.
void service_exit(uint8_t status) {
    close_all_handles();
    bool written = write_back_drives();
    if (int signal = ending_signal(); signal != 0)
        die_of(signal);
    _exit(written ? status : 2);
}
