// What must hold after a run that was handed a fault, judged against the same scenario's run
// without one. Each check gives the problems it found, empty when the program survived.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "fault_plan.h"
#include "scenario.h"

// A scenario's run without a fault: the reference for every faulted run of it.
struct baseline {
    scenario swept; // the scenario as the sweep runs it
    outcome result;
    std::vector<dos_call> calls;
    // salvage: the whole text of each temp file on the drives before the run whose header
    // block is complete, by path.
    std::map<std::string, std::string> temp_texts;
};

// The faulted run's outcome and the calls it made, the failed one included.
struct faulted_run {
    fault injected;
    outcome got;
    std::vector<dos_call> calls;
};

std::vector<std::string> salvage_problems(const baseline& base, const faulted_run& run);
std::vector<std::string> bootmender_problems(const baseline& base, const faulted_run& run);

// Helpers that both checks share.
const drive_file* find_file(const std::vector<drive_file>& files, const std::string& path);
bool same_file(const drive_file* a, const drive_file* b); // both missing, or equal bytes
bool same_files(const std::vector<drive_file>& a, const std::vector<drive_file>& b);
// Every path of either list, once.
std::vector<std::string> all_paths(const std::vector<drive_file>& a,
                                   const std::vector<drive_file>& b);
// The place of call `number` in the log; calls.size() when the log does not reach it.
size_t index_of(const std::vector<dos_call>& calls, int number);
// The whole text of each temp file on the scenario's drives whose header block is complete, by
// path: what filter mode makes of it.
std::map<std::string, std::string> temp_texts(const scenario& s);
