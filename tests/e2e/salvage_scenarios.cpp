#include "tables.h"

std::vector<scenario> salvage_scenarios() {
    scenario usage;
    usage.name = "usage_on_a_character_device";
    usage.program = "salvage";
    usage.input_from = input_kind::null_device;
    usage.expected_error = "usage: salvage [-d tmpdir] lostfile...\r\n";
    return {usage};
}
