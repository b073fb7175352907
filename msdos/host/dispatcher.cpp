// Interrupt 21h on the host: one case per service, each setting AX and the carry flag.
#include "host/fault_injection.h"
#include "host/host_dos.h"
#include "host/services.h"

#include <cstdio>
#include <cstdlib>

#include "dos_calls.h"

namespace {

void finish(dos_registers& r, dos_error error) {
    if (error != dos_ok) {
        r.carry = true;
        r.ax = error;
    } else {
        r.carry = false;
    }
}

} // namespace

// A signal that came while the program ran, or during the service (a wait for input that it cut
// short), ends the program before the program sees more.
void int21(dos_registers& r) {
    end_if_signalled();
    if (inject_fault(r))
        return;
    host_int21(r);
    end_if_signalled();
    note_answer(r);
}

void host_int21(dos_registers& r) {
    switch (high_byte(r.ax)) {
    case dos_function::terminate:
        service_exit(0);
    case dos_function::read_key_with_echo:
        service_read_key_with_echo(r);
        return;
    case dos_function::print_string:
        service_print_string(r);
        return;
    case dos_function::get_current_drive:
        r.ax = make_word(high_byte(r.ax), static_cast<uint8_t>(settings().current_drive));
        return;
    case dos_function::set_transfer_address:
        service_set_transfer_address(r);
        return;
    case dos_function::get_version:
        r.ax = make_word(settings().minor_version, settings().major_version);
        r.bx = 0;
        r.cx = 0;
        return;
    case dos_function::create:
        return finish(r, service_create(r));
    case dos_function::open:
        return finish(r, service_open(r));
    case dos_function::close:
        return finish(r, service_close(r));
    case dos_function::read:
        return finish(r, service_read(r));
    case dos_function::write:
        return finish(r, service_write(r));
    case dos_function::remove:
        return finish(r, service_remove(r));
    case dos_function::seek:
        return finish(r, service_seek(r));
    case dos_function::attributes:
        return finish(r, service_attributes(r));
    case dos_function::device_control:
        return finish(r, service_device_control(r));
    case dos_function::get_current_directory:
        return finish(r, service_get_current_directory(r));
    case dos_function::exit:
        service_exit(low_byte(r.ax));
    case dos_function::find_first:
        return finish(r, service_find_first(r));
    case dos_function::find_next:
        return finish(r, service_find_next(r));
    case dos_function::file_time:
        return finish(r, service_file_time(r));
    default:
        return finish(r, dos_invalid_function);
    }
}
