// The faults that a run can be handed: every interrupt 21h call it makes, failed in turn with
// each error that MS-DOS can give for that function, and writes cut short.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

// One line of the host's call log.
struct dos_call {
    int number;          // from 1
    uint8_t function;    // AH
    uint8_t subfunction; // AL
    // The file the call is on, by the name the program gave it or opened its handle under;
    // "" for a call on no file, such as one on standard input or output.
    std::string file;

    // Whether the program named the file so, case ignored.
    bool is_on(const std::string& name) const;
};

std::vector<dos_call> read_call_log(const std::filesystem::path& log);

struct fault {
    dos_call call;
    bool short_write = false; // else a refusal with `value` as the error code
    uint16_t value = 0;       // the error code, or the bytes a short write writes

    bool is_refusal(uint8_t function) const { return !short_write && call.function == function; }
    // "call 12 (3Fh zor70000.002) error 5", "call 19 (40h) writes 1 byte"
    std::string label() const;
    // The host's MS-DOS settings that make it happen.
    std::vector<std::pair<std::string, std::string>> settings() const;
};

// Every fault of the table for each call of the log, in call order. A call of a function that
// the table neither fails nor names as infallible is a mistake in the table: it throws.
std::vector<fault> faults_for(const std::vector<dos_call>& calls);
