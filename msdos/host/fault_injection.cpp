#include "host/fault_injection.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "dos_calls.h"

namespace {

struct fault_plan {
    bool read = false;
    int log = -1;
    unsigned long fail_call = 0; // 0: none
    // A second call that fails in the same way; 0: none.
    unsigned long fail_again = 0;
    bool with_error = false;
    uint16_t error = 0;
    bool short_write = false;
    uint16_t write_count = 0;
    unsigned long calls = 0;
};

fault_plan plan;

[[noreturn]] void refuse(const char* name, const char* value) {
    std::fprintf(stderr, "msdos: %s=%s is not a number\n", name, value);
    std::_Exit(2);
}

unsigned long number_setting(const char* name, unsigned long max, bool& present) {
    const char* value = std::getenv(name);
    present = value != nullptr;
    if (!present)
        return 0;
    char* end = nullptr;
    unsigned long n = std::strtoul(value, &end, 10);
    if (*value == '\0' || *end != '\0' || n > max)
        refuse(name, value);
    return n;
}

void read_plan() {
    plan.read = true;
    if (const char* log = std::getenv("MSDOS_CALL_LOG")) {
        plan.log = open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (plan.log < 0) {
            std::fprintf(stderr, "msdos: MSDOS_CALL_LOG=%s cannot be written\n", log);
            std::_Exit(2);
        }
    }
    bool present = false;
    plan.fail_call = number_setting("MSDOS_FAIL_CALL", 1UL << 30, present);
    plan.fail_again = number_setting("MSDOS_FAIL_AGAIN", 1UL << 30, present);
    plan.error = static_cast<uint16_t>(number_setting("MSDOS_FAIL_ERROR", 0xFFFF, plan.with_error));
    plan.write_count =
        static_cast<uint16_t>(number_setting("MSDOS_FAIL_WRITE", 0xFFFF, plan.short_write));
}

void log_call(const dos_registers& r) {
    if (plan.log < 0)
        return;
    char line[48];
    int n = std::snprintf(line, sizeof line, "%lu %02X %02X\n", plan.calls, high_byte(r.ax),
                          low_byte(r.ax));
    if (write(plan.log, line, static_cast<size_t>(n)) < 0)
        return; // a lost log line only makes the test that reads it fail
}

} // namespace

bool inject_fault(dos_registers& r) {
    if (!plan.read)
        read_plan();
    ++plan.calls;
    log_call(r);
    if (plan.calls != plan.fail_call && plan.calls != plan.fail_again)
        return false;
    if (plan.with_error) {
        r.carry = true;
        r.ax = plan.error;
        return true;
    }
    if (!plan.short_write || high_byte(r.ax) != dos_function::write || plan.write_count >= r.cx)
        return false;
    if (plan.write_count == 0) {
        // Not a write of zero bytes, which would cut the file at the current position.
        r.carry = false;
        r.ax = 0;
        return true;
    }
    r.cx = plan.write_count;
    return false;
}
