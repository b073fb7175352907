#include "host/fault_injection.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "dos_calls.h"
#include "host/errors.h"

namespace {

constexpr unsigned long max_occurrence = 1UL << 30;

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
};

fault_plan plan;

[[noreturn]] void refuse(const char* name, const char* value, const char* what) {
    refuse_to_start(std::string(name) + "=" + value + " is not " + what);
}

// A decimal number of at most `max`, and nothing after it.
bool parse_decimal(const char* text, unsigned long max, unsigned long& n) {
    if (*text < '0' || *text > '9')
        return false;
    char* end = nullptr;
    n = std::strtoul(text, &end, 10);
    return *end == '\0' && n <= max;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Two hexadecimal digits at `text`, as a byte.
bool parse_hex_byte(const char* text, uint8_t& byte) {
    int high = hex_digit(text[0]);
    int low = high < 0 ? -1 : hex_digit(text[1]);
    if (low < 0)
        return false;
    byte = static_cast<uint8_t>(high * 16 + low);
    return true;
}

unsigned long number_setting(const char* name, unsigned long max, bool& present) {
    const char* value = std::getenv(name);
    present = value != nullptr;
    if (!present)
        return 0;
    unsigned long n = 0;
    if (!parse_decimal(value, max, n))
        refuse(name, value, "a number");
    return n;
}

void read_plan() {
    plan.read = true;
    if (const char* log = std::getenv("MSDOS_CALL_LOG")) {
        plan.log = open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (plan.log < 0)
            refuse_to_start(std::string("MSDOS_CALL_LOG=") + log + " cannot be written");
    }
    if (const char* call = std::getenv("MSDOS_FAIL_CALL")) {
        if (!plan.target.parse(call))
            refuse("MSDOS_FAIL_CALL", call, "a call number, FF#K or FFSS#K");
    }
    if (const char* call = std::getenv("MSDOS_FAIL_AGAIN")) {
        if (!plan.again.parse(call))
            refuse("MSDOS_FAIL_AGAIN", call, "a call number, FF#K or FFSS#K");
    }
    plan.error = static_cast<uint16_t>(number_setting("MSDOS_FAIL_ERROR", 0xFFFF, plan.with_error));
    plan.write_count =
        static_cast<uint16_t>(number_setting("MSDOS_FAIL_WRITE", 0xFFFF, plan.short_write));
}

// Functions that MS-DOS answers without an error code: terminate, read a key with or without
// echo, write a character, print a string, the current drive, the disk transfer area, set or
// get an interrupt vector, the version, and exit. Failing one would make a system that cannot
// exist, in which a program's exit could go on running it.
bool can_fail(uint8_t function) {
    static const uint8_t infallible[] = {0x00, 0x01, 0x02, 0x06, 0x09, 0x19,
                                         0x1A, 0x25, 0x30, 0x35, 0x4C};
    for (uint8_t f : infallible)
        if (f == function)
            return false;
    return true;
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

bool call_target::parse(const char* text) {
    *this = call_target();
    const char* mark = std::strchr(text, '#');
    if (mark == nullptr)
        return parse_decimal(text, max_occurrence, occurrence_);
    size_t digits = static_cast<size_t>(mark - text);
    if ((digits != 2 && digits != 4) || !parse_hex_byte(text, function_) ||
        (digits == 4 && !parse_hex_byte(text + 2, subfunction_)) ||
        !parse_decimal(mark + 1, max_occurrence, occurrence_) || occurrence_ == 0) {
        *this = call_target();
        return false;
    }
    by_function_ = true;
    by_subfunction_ = digits == 4;
    return true;
}

bool call_target::hit(uint8_t function, uint8_t subfunction) {
    if (by_function_ && (function != function_ || (by_subfunction_ && subfunction != subfunction_)))
        return false;
    return ++seen_ == occurrence_;
}

void restart_fault_plan() {
    plan.calls = 0;
    plan.target.restart();
    plan.again.restart();
}

bool inject_fault(dos_registers& r) {
    if (!plan.read)
        read_plan();
    ++plan.calls;
    log_call(r);
    // Both targets count every call.
    bool aimed = plan.target.hit(high_byte(r.ax), low_byte(r.ax));
    aimed = plan.again.hit(high_byte(r.ax), low_byte(r.ax)) || aimed;
    if (!aimed || !can_fail(high_byte(r.ax)))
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
