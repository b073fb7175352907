// The host's machine state: what MS-DOS keeps for a program beyond the program's own data
// segment, in one object with one reset.
#pragma once

#include "host/fault_injection.h"
#include "host/handles.h"
#include "host/host_dos.h"
#include "host/searches.h"
#include "host/transfer_area.h"

struct host_machine {
    host_settings settings; // loaded once per process; a reset keeps them
    handle_table handles;
    transfer_area transfer;
    search_table searches;
    fault_plan faults;

    // The state that a program starts in: the handle table on the host's standard streams,
    // or on the descriptors that `standard` gives as run_program_once takes them; the
    // program's console streams empty; its own transfer area, and no search by wildcard; the
    // fault plan counting calls from 1 again.
    void reset(const int* standard = nullptr);
};

host_machine& machine();
