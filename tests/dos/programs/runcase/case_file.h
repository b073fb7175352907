// What runcase is to run, read from a case file of lines (a line feed ends each, a carriage
// return before it is dropped), in this order: the program's name, its command tail, the
// files for standard input, standard output and standard error (NUL for the null device),
// the file for the exit status, and then one NAME=value line per environment variable to the
// end of the file.
#pragma once

constexpr int max_variables = 64;

struct case_description {
    const char* program;
    const char* command_tail;
    const char* input;
    const char* output;
    const char* error;
    const char* status;
    const char* variables[max_variables];
    int variable_count;
};

// Reads the case file `name`; false when it cannot be read or lacks one of the first six
// lines. The strings lie in the data segment and stay valid for the whole run.
bool read_case_file(const char* name, case_description& description);
