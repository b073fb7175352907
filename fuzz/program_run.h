// A program run in this process over the host's MS-DOS with its standard streams caught, as
// often as libFuzzer asks, each run starting from the state that a fresh process would have.
// The drives are those of scratch.h.
#pragma once

#include <string>
#include <vector>

#include "scratch.h"

// How standard input reaches the program.
enum class input_kind { file, pipe };

struct program_run {
    std::string output; // standard output, every byte
    std::string error;  // standard error
    int status = 0;
    bool ran = false; // false when the input did not fit a pipe
};

// Runs program_main with the arguments (the program's name first) and the environment
// ("NAME=value" each), on `input` as standard input. A pipe carries the image's bytes with
// its holes filled.
program_run run_program(const std::vector<std::string>& arguments,
                        const std::vector<std::string>& environment, const file_image& input,
                        input_kind kind = input_kind::file);
