#include "fault_plan.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <strings.h>

namespace {

struct applicable_faults {
    uint8_t function;
    std::vector<uint16_t> errors;
    bool short_writes = false;
};

// What MS-DOS can answer each function with, besides success.
const applicable_faults fault_table[] = {
    {0x3C, {2, 3, 4, 5}},     // create: no path, too many open files, access denied
    {0x3D, {2, 3, 4, 5, 32}}, // open: the same, and a sharing violation from MS-DOS 3 on
    {0x3E, {6}},              // close: invalid handle
    {0x3F, {5, 6}},           // read
    {0x40, {5, 6}, true},     // write; a full disk only writes less
    {0x41, {2, 3, 5}},        // delete
    {0x42, {6}},              // position
    {0x43, {2, 3, 5}},        // get or set attributes
    {0x44, {6}},              // device information
    {0x47, {15}},             // current directory: invalid drive
    {0x4E, {2, 3, 18}},       // find first: no file, no path, no more files
    {0x4F, {18}},             // find next: no more files
    {0x57, {6}},              // file time
};

// A short write writes nothing, or a single byte (for a write of two bytes, half of it).
const uint16_t short_write_counts[] = {0, 1};

// Functions that a real MS-DOS answers without an error code: terminate (00h, 4Ch), read a
// key (01h), print a string (09h), current drive (19h), set the transfer address (1Ah), and
// the version (30h). Failing them would test a system that cannot exist.
const uint8_t infallible[] = {0x00, 0x01, 0x09, 0x19, 0x1A, 0x30, 0x4C};

std::string hex(unsigned value, int digits) {
    std::ostringstream s;
    s << std::hex << std::uppercase;
    s.width(digits);
    s.fill('0');
    s << value;
    return s.str();
}

} // namespace

bool dos_call::is_on(const std::string& name) const {
    return !file.empty() && strcasecmp(file.c_str(), name.c_str()) == 0;
}

// Each line: "N AH AL", then the file's name, which runs to the line's end.
std::vector<dos_call> read_call_log(const std::filesystem::path& log) {
    std::vector<dos_call> calls;
    std::ifstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        int number = 0;
        std::string ah, al;
        if (!(fields >> number >> ah >> al))
            break;
        dos_call c{number, static_cast<uint8_t>(std::stoul(ah, nullptr, 16)),
                   static_cast<uint8_t>(std::stoul(al, nullptr, 16)), ""};
        if (fields.get() == ' ')
            std::getline(fields, c.file);
        calls.push_back(c);
    }
    return calls;
}

std::string fault::label() const {
    std::string text = "call " + std::to_string(call.number) + " (" + hex(call.function, 2) +
                       (call.function == 0x43 || call.function == 0x44 || call.function == 0x57
                            ? hex(call.subfunction, 2)
                            : "") +
                       "h" + (call.file.empty() ? "" : " " + call.file) + ") ";
    if (short_write)
        return text + "writes " + std::to_string(value) + " byte" + (value == 1 ? "" : "s");
    return text + "error " + std::to_string(value);
}

std::vector<std::pair<std::string, std::string>> fault::settings() const {
    return {{"MSDOS_FAIL_CALL", std::to_string(call.number)},
            {short_write ? "MSDOS_FAIL_WRITE" : "MSDOS_FAIL_ERROR", std::to_string(value)}};
}

std::vector<fault> faults_for(const std::vector<dos_call>& calls) {
    std::vector<fault> faults;
    for (const dos_call& c : calls) {
        bool known = false;
        for (uint8_t f : infallible)
            known = known || f == c.function;
        for (const applicable_faults& row : fault_table) {
            if (row.function != c.function)
                continue;
            known = true;
            for (uint16_t error : row.errors)
                faults.push_back({c, false, error});
            if (row.short_writes)
                for (uint16_t count : short_write_counts)
                    faults.push_back({c, true, count});
        }
        if (!known)
            throw std::runtime_error("no faults chosen for function " + hex(c.function, 2) + "h");
    }
    return faults;
}
