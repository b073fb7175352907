/*
 * Keeps the process's one machine object, built on first use, and hands out references into it, so
 * the handle table and settings got here are the ones reset touches.
 */
#include "host/machine.h"

#include "text_stream.h"

host_machine& machine() {
    static host_machine the_machine;
    return the_machine;
}

handle_table& the_handle_table() {
    return machine().handles;
}

host_settings& settings() {
    return machine().settings;
}

void host_machine::reset(const int* standard) {
    if (standard != nullptr) {
        const int descriptors[3] = {standard[0], standard[1], standard[2]};
        reset_handles(descriptors);
    } else {
        reset_handles();
    }
    reset_console_streams();
    transfer.reset();
    searches.reset();
    faults.restart();
}
