// salvage's question for a lost file newer than its temp file, as it reaches standard output:
// header only, so that the fuzz targets, a build of their own, can expect it too.
#pragma once

#include <string>

inline std::string salvage_question(const std::string& lost_file) {
    return "\"" + lost_file +
           "\" has been modified more recently than its recoverable version\r\n"
           "Do you still want to recover it?\r\n"
           "\r\n"
           "\ty - Yes, discard the current version and recover it.\r\n"
           "\r\n"
           "\tn - No, discard the recoverable version and keep the current version\r\n"
           "\r\n"
           "\tq - Quit without doing anything for this file.\r\n"
           "\r\n"
           "Enter y, n, or q --> \r\n";
}
