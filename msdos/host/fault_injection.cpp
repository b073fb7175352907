#include "host/fault_injection.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include "dos_calls.h"
#include "host/errors.h"
#include "host/host_dos.h"
#include "host/machine.h"
#include "host/services/service_table.h"

namespace {

constexpr unsigned long max_occurrence = 1UL << 30;

// The machine state's plan.
fault_plan& plan = machine().faults;

const char target_forms[] = "a call number, FF#K, FFSS#K, FF@NAME#K, FFSS@NAME#K or INT25#K";

// The target form for an absolute read; 21h function 25h (set interrupt vector) is "25#K".
const char absolute_read_target[] = "INT25#";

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

// What follows the last separator of a name.
std::string last_component(const std::string& name) {
    size_t separator = name.find_last_of("\\/:");
    return separator == std::string::npos ? name : name.substr(separator + 1);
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
        // Without waiting, should the log be a FIFO that nobody reads; the writes then wait.
        plan.log = open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK, 0644);
        int status = plan.log < 0 ? -1 : fcntl(plan.log, F_GETFL);
        if (status < 0 || fcntl(plan.log, F_SETFL, status & ~O_NONBLOCK) != 0)
            refuse_to_start(std::string("MSDOS_CALL_LOG=") + log + " cannot be written");
    }
    if (const char* call = std::getenv("MSDOS_FAIL_CALL")) {
        if (!plan.target.parse(call))
            refuse("MSDOS_FAIL_CALL", call, target_forms);
    }
    if (const char* call = std::getenv("MSDOS_FAIL_AGAIN")) {
        if (!plan.again.parse(call))
            refuse("MSDOS_FAIL_AGAIN", call, target_forms);
    }
    plan.error = static_cast<uint16_t>(number_setting("MSDOS_FAIL_ERROR", 0xFFFF, plan.with_error));
    plan.write_count =
        static_cast<uint16_t>(number_setting("MSDOS_FAIL_WRITE", 0xFFFF, plan.short_write));
}

// The file a call is on: the name it gives, or the one its handle was opened under.
std::string file_of(const dos_registers& r, const call_handling& handling) {
    if (handling.gives_a_name) {
        const char* name = host_resolve_name(r.ds, r.dx);
        return name != nullptr ? name : "";
    }
    if (handling.on_a_handle) {
        auto known = plan.handle_names.find(r.bx);
        if (known != plan.handle_names.end())
            return known->second;
    }
    return "";
}

// The log's line for the call, the name last; its control characters are shown as '?', so that
// it stays on one line.
void log_call(uint8_t interrupt, const dos_registers& r) {
    if (plan.log < 0)
        return;
    char numbers[48];
    if (interrupt == dos_interrupt::functions)
        std::snprintf(numbers, sizeof numbers, "%lu %02X %02X", plan.calls, high_byte(r.ax),
                      low_byte(r.ax));
    else
        std::snprintf(numbers, sizeof numbers, "%lu INT%02X %02X", plan.calls, interrupt,
                      low_byte(r.ax));
    std::string line = numbers;
    if (!plan.file.empty()) {
        line += ' ';
        for (char c : plan.file)
            line += static_cast<unsigned char>(c) < ' ' || c == 0x7F ? '?' : c;
    }
    line += '\n';
    if (write(plan.log, line.data(), line.size()) < 0)
        return; // a lost log line only makes the test that reads it fail
}

} // namespace

// A function that is not served fails with error 1 whatever a fault says, and is on no file.
call_handling handling_of(uint8_t interrupt, uint8_t function, uint8_t subfunction) {
    const dos_service* service = find_service(interrupt, function, subfunction);
    if (service == nullptr)
        return {true, false, false, false, false};
    return {service->can_fail, service->takes == service_operand::name,
            service->takes == service_operand::handle, service->handles == handle_effect::opens,
            service->handles == handle_effect::closes};
}

bool call_target::parse(const char* text) {
    *this = call_target();
    size_t prefix = sizeof absolute_read_target - 1;
    if (strncasecmp(text, absolute_read_target, prefix) == 0) {
        by_interrupt_ =
            parse_decimal(text + prefix, max_occurrence, occurrence_) && occurrence_ != 0;
        if (!by_interrupt_)
            *this = call_target();
        return by_interrupt_;
    }
    const char* at = std::strchr(text, '@');
    const char* mark = at != nullptr ? std::strrchr(at, '#') : std::strchr(text, '#');
    if (mark == nullptr)
        return at == nullptr && parse_decimal(text, max_occurrence, occurrence_);
    size_t digits = static_cast<size_t>((at != nullptr ? at : mark) - text);
    if (at != nullptr)
        file_.assign(at + 1, mark);
    bool named_well = at == nullptr || (!file_.empty() && last_component(file_) == file_);
    if ((digits != 2 && digits != 4) || !parse_hex_byte(text, function_) ||
        (digits == 4 && !parse_hex_byte(text + 2, subfunction_)) || !named_well ||
        !parse_decimal(mark + 1, max_occurrence, occurrence_) || occurrence_ == 0) {
        *this = call_target();
        return false;
    }
    by_function_ = true;
    by_subfunction_ = digits == 4;
    return true;
}

bool call_target::hit(uint8_t interrupt, uint8_t function, uint8_t subfunction,
                      const std::string& file) {
    if (by_interrupt_ && interrupt != dos_interrupt::absolute_read)
        return false;
    if (by_function_ && (interrupt != dos_interrupt::functions || function != function_ ||
                         (by_subfunction_ && subfunction != subfunction_)))
        return false;
    if (!file_.empty() && strcasecmp(last_component(file).c_str(), file_.c_str()) != 0)
        return false;
    return ++seen_ == occurrence_;
}

void fault_plan::restart() {
    calls = 0;
    target.restart();
    again.restart();
    handle_names.clear();
}

bool inject_fault(uint8_t interrupt, dos_registers& r) {
    if (!plan.read)
        read_plan();
    ++plan.calls;
    call_handling handling = handling_of(interrupt, high_byte(r.ax), low_byte(r.ax));
    plan.handling = handling;
    plan.handle = r.bx;
    plan.file = file_of(r, handling);
    log_call(interrupt, r);
    // Both targets count every call.
    bool aimed = plan.target.hit(interrupt, high_byte(r.ax), low_byte(r.ax), plan.file);
    aimed = plan.again.hit(interrupt, high_byte(r.ax), low_byte(r.ax), plan.file) || aimed;
    if (!aimed || !handling.can_fail)
        return false;
    if (plan.with_error) {
        r.carry = true;
        r.ax = plan.error;
        return true;
    }
    if (!plan.short_write || interrupt != dos_interrupt::functions ||
        high_byte(r.ax) != dos_function::write || plan.write_count >= r.cx)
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

void note_answer(const dos_registers& r) {
    if (r.carry)
        return;
    if (plan.handling.opens_a_handle)
        plan.handle_names[r.ax] = plan.file;
    else if (plan.handling.closes_a_handle)
        plan.handle_names.erase(plan.handle);
}
