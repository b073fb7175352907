// What a run killed at one of its image writes may leave, judged against the same scenario's
// whole run: every file as before, as the whole run leaves it, or a text part written while
// its temp file is kept; no temp file gone before its text is whole; and an image that
// fsck.fat finds nothing worse in than lost clusters and FAT copies that differ.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "scenario.h"

struct whole_run {
    scenario swept;
    outcome result;
    std::map<std::string, std::string> temp_texts; // as temp_texts() gives them
};

// The problems that the killed run left, empty when it left none.
std::vector<std::string> crash_problems(const whole_run& whole, const outcome& killed);

// The lines of fsck.fat -n's reports (each behind its drive's letter) that name more than
// lost clusters or FAT copies that differ.
std::vector<std::string> worse_than_lost_clusters(const std::string& reports);
