/*
 * Expands line feeds without looking back, so an existing CRLF becomes CR CR LF.
 */
#include "line_ends.h"

std::string with_crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}
