// Interrupts 21h and 25h on the host: each call served by the service that the table lists for it,
// which sets the result registers; the dispatcher sets AX and the carry flag from its error code.
#include "host/fault_injection.h"
#include "host/host_dos.h"
#include "host/services/service_table.h"
#include "host/services/services.h"

namespace {

// On success AX stays as the service left it, since it may hold a result such as a handle or a
// count. On failure the error code replaces it.
void finish(dos_registers& r, dos_error error) {
    if (error != dos_ok) {
        r.carry = true;
        r.ax = error;
    } else {
        r.carry = false;
    }
}

void serve(uint8_t interrupt, dos_registers& r) {
    const dos_service* service = find_service(interrupt, high_byte(r.ax), low_byte(r.ax));
    if (service == nullptr)
        return finish(r, dos_invalid_function);
    dos_error e = service->serve(r);
    if (service->can_fail)
        finish(r, e);
}

// A signal that came while the program ran, or during the service (a wait for input that it cut
// short), ends the program before the program sees more.
void call(uint8_t interrupt, dos_registers& r) {
    end_if_signalled();
    if (inject_fault(interrupt, r))
        return;
    serve(interrupt, r);
    end_if_signalled();
    note_answer(r);
}

} // namespace

void int21(dos_registers& r) {
    call(dos_interrupt::functions, r);
}

void int25(dos_registers& r) {
    call(dos_interrupt::absolute_read, r);
}
