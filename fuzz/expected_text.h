// What salvage makes of a temp file, worked out from the format alone and without its code,
// for the fuzz target to hold the program's output against.
#pragma once

#include <string>

struct expected_text {
    // At least the 1024 bytes of the header block.
    bool has_header = false;
    // The header block and the highest-numbered block (the largest of 1 and every listed
    // block number) lie wholly in the file, as a named lost file's recovery demands.
    bool complete = false;
    // The texts of the listed blocks in table order, each up to its first NUL, with what a
    // block short of the end holds; every line feed written as carriage return and line feed.
    std::string text;
};

expected_text expect_text(const std::string& temp_file);
