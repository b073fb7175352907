/*
 * Holds finds in a table ordered by date and formats finds as aligned columns on console output.
 * The table is cleared, filled one find at a time and then read by index, while is_dated_head
 * searches it by first cluster. Flushing the lines is left to the caller.
 */
#include "scan_listing.h"

#include "listing_fields.h"
#include "text.h"
#include "text_stream.h"

namespace {

found_text dated[dated_room];
int dated_count = 0;

size_t digits(uint32_t n) {
    size_t count = 1;
    for (; n >= 10; n /= 10)
        ++count;
    return count;
}

// Date and time words hold their larger units in the higher bits, so plain comparison orders them;
// the time decides only between equal dates.
bool is_newer(const found_text& a, const found_text& b) {
    if (a.date != b.date)
        return a.date > b.date;
    return a.time > b.time;
}

void put_where(text_stream& out, const found_text& text, size_t width) {
    size_t length = 0;
    switch (text.place) {
    case text_place::past_size:
        put_string(out, "past the size of ");
        put_string(out, text.name);
        length = 17 + text_length(text.name);
        break;
    case text_place::deleted:
        put_string(out, "deleted ?");
        put_string(out, text.name + 1);
        // The literal's '?' stands in for the name's first character, so the length is 8 plus the
        // whole name.
        length = 8 + text_length(text.name);
        break;
    case text_place::lost_chain:
        put_string(out, "lost chain");
        length = 10;
        break;
    case text_place::free_clusters:
        put_string(out, "free clusters");
        length = 13;
        break;
    }
    for (; length < width; ++length)
        put_char(out, ' ');
}

} // namespace

void clear_dated_finds() {
    dated_count = 0;
}

bool keep_dated_find(const found_text& text) {
    if (dated_count == dated_room)
        return false;
    // Older finds move up one place to open a gap; a find with an equal stamp goes behind those
    // already there.
    int at = dated_count;
    for (; at > 0 && is_newer(text, dated[at - 1]); --at)
        dated[at] = dated[at - 1];
    dated[at] = text;
    ++dated_count;
    return true;
}

int dated_finds() {
    return dated_count;
}

found_text& dated_find(int index) {
    return dated[index];
}

bool is_dated_head(uint32_t cluster) {
    for (int i = 0; i < dated_count; ++i)
        if (dated[i].source.head == cluster)
            return true;
    return false;
}

void put_found_line(const found_text& text, const char* file) {
    text_stream& out = console_output();
    put_right_aligned(out, text.source.head, 5);
    put_string(out, "  ");
    if (text.dated)
        put_stamp(out, text.date, text.time);
    else
        put_string(out, "                   ");
    put_string(out, "  ");
    put_decimal(out, text.found);
    put_char(out, '/');
    put_decimal(out, text.listed);
    put_string(out, " blocks");
    // Pads to 14 columns: 12/12 takes 2 + 1 + 2, and " blocks" another 7, which makes 12 and
    // leaves two blanks to add.
    for (size_t n = digits(text.found) + 1 + digits(text.listed) + 7; n < 14; ++n)
        put_char(out, ' ');
    put_string(out, "  ");
    put_padded(out, text.found == text.listed ? "complete" : "cut", 8);
    put_string(out, "  ");
    if (file != nullptr) {
        put_padded(out, file, 12);
        put_string(out, "  ");
    }
    bool shown = text.summary.shown > 0;
    // 29 is the 17 characters of "past the size of " plus a 12-character name; with no summary to
    // follow, nothing is padded.
    put_where(out, text, shown ? 29 : 0);
    if (shown) {
        put_string(out, "  ");
        put_shown(out, text.summary);
    }
    put_string(out, "\n");
}

void put_nothing_found(char letter) {
    text_stream& out = console_output();
    put_string(out, "no text found on drive ");
    put_char(out, letter);
    put_string(out, ":\n");
}
