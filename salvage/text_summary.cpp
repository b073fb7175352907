/*
 * Takes a text byte by byte, restarting first_line after each blank line until one has content;
 * from then on only size grows. end must follow the last byte.
 */
#include "text_summary.h"

void text_summary::take(char c) {
    size += c == '\n' ? 2 : 1;
    if (found)
        return;
    if (c == '\n') {
        // A carriage return in front of the line feed belongs to the line end.
        if (shown > 0 && shown == length && first_line[shown - 1] == '\r')
            --shown;
        found = has_content;
        shown = found ? shown : 0;
        length = 0;
        has_content = false;
        return;
    }
    if (shown < first_line_room)
        first_line[shown++] = c;
    // Counts on past first_line_room, so that shown == length tells the line end that no byte was
    // dropped.
    ++length;
    has_content = has_content || (c != ' ' && c != '\t' && c != '\r');
}

void text_summary::end() {
    found = found || has_content;
    if (!found)
        shown = 0;
}

void put_shown(text_stream& out, const text_summary& text) {
    for (size_t i = 0; i < text.shown; ++i) {
        unsigned char c = static_cast<unsigned char>(text.first_line[i]);
        put_char(out, c < 0x20 || c >= 0x7F ? '.' : static_cast<char>(c));
    }
}
