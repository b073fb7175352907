/*
 * Finds a variable by scanning the NUL-ended strings up to the empty one.
 */
#include "program.h"

const char* program_environment = "\0";

const char* environment_value(const char* name) {
    for (const char* entry = program_environment; *entry != '\0';) {
        const char* n = name;
        const char* e = entry;
        while (*n != '\0' && *e == *n) {
            ++n;
            ++e;
        }
        // Requiring the = here keeps PATH from matching PATHEXT=.
        if (*n == '\0' && *e == '=')
            return e + 1;
        while (*entry != '\0')
            ++entry;
        ++entry;
    }
    return nullptr;
}
