// What salvage makes of a temp file, worked out from the format alone and without its code,
// for the fuzz target to hold the program's output against.
#pragma once

#include <cstdint>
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
    // What filter mode says of a text it could not give whole: the table lists no block, or
    // the lowest-numbered listed block that the file does not hold in full (0 when it holds
    // them all).
    bool lists_no_block = false;
    uint32_t first_missing_block = 0;
};

expected_text expect_text(const std::string& temp_file);
