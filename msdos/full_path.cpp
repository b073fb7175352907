#include "full_path.h"

#include <cstdint>

#include "data_segment.h"
#include "dos_calls.h"
#include "name_characters.h"
#include "text.h"

namespace {

DOS_DATA dos_buffer<64> current_directory;
full_path full_a;
full_path full_b;

// One component as MS-DOS keeps it: up to 8 characters of name and, behind the first point,
// up to 3 of extension, in upper case. What lies beyond either is dropped ("LONGFILENAME.TEXT"
// is "LONGFILE.TEX"), and so is a point with nothing behind it ("README." is "README").
struct component {
    char text[13];
    size_t length;
};

component cut_to_8_3(const char* from, size_t count) {
    component c{};
    size_t i = 0;
    for (; i < count && from[i] != '.'; ++i)
        if (c.length < 8)
            c.text[c.length++] = upper(from[i]);
    if (i < count && i + 1 < count && from[i + 1] != '.') {
        c.text[c.length++] = '.';
        for (size_t e = i + 1; e < count && e < i + 4 && from[e] != '.'; ++e)
            c.text[c.length++] = upper(from[e]);
    }
    c.text[c.length] = '\0';
    return c;
}

bool is_dots(const char* from, size_t count, size_t dots) {
    if (count != dots)
        return false;
    for (size_t i = 0; i < count; ++i)
        if (from[i] != '.')
            return false;
    return true;
}

// The path so far, from "A:\" on; `leads_nowhere` once a component took it out of the drive,
// `too_long` once it outgrew the room. Either ends the path.
struct path_writer {
    full_path& path;
    size_t length;
    bool leads_nowhere;
    bool too_long;

    bool at_root() const { return length == 3; }
    bool ended() const { return leads_nowhere || too_long; }
    void add(char c) {
        if (length + 1 >= full_path_room)
            too_long = true;
        else
            path.text[length++] = c;
    }
    void add(const component& c) {
        if (!at_root())
            add('\\');
        for (size_t i = 0; i < c.length; ++i)
            add(c.text[i]);
    }
    void up() {
        if (at_root()) {
            leads_nowhere = true;
            return;
        }
        while (path.text[length - 1] != '\\')
            --length;
        if (!at_root())
            --length;
    }
};

void apply(path_writer& out, const char* text) {
    while (*text != '\0' && !out.ended()) {
        if (is_separator(*text)) {
            ++text;
            continue;
        }
        size_t count = 0;
        while (text[count] != '\0' && !is_separator(text[count]))
            ++count;
        if (is_dots(text, count, 2)) {
            out.up();
        } else if (!is_dots(text, count, 1)) {
            component c = cut_to_8_3(text, count);
            if (c.length == 0)
                out.leads_nowhere = true;
            else
                out.add(c);
        }
        text += count;
    }
}

const char* last_component(const char* name) {
    const char* last = name;
    for (const char* c = name; *c != '\0'; ++c)
        if (is_separator(*c) || *c == ':')
            last = c + 1;
    return last;
}

// The last component cut to 8.3; empty when it is "." or ".." or missing, whose meaning only
// the whole name tells.
component plain_last_component(const char* name) {
    const char* last = last_component(name);
    size_t count = text_length(last);
    if (count == 0 || is_dots(last, count, 1) || is_dots(last, count, 2))
        return component{};
    return cut_to_8_3(last, count);
}

} // namespace

dos_error qualify_name(const char* name, full_path& path) {
    uint8_t drive = 0;
    const char* rest = name;
    if (name[0] != '\0' && name[1] == ':') {
        char letter = upper(name[0]);
        if (letter < 'A' || letter > 'Z') {
            path = full_path{};
            return dos_ok;
        }
        drive = static_cast<uint8_t>(letter - 'A');
        rest = name + 2;
    } else {
        drive = dos_get_current_drive();
    }
    path_writer out{path, 0, false, false};
    out.add(static_cast<char>('A' + drive));
    out.add(':');
    out.add('\\');
    if (!is_separator(rest[0])) {
        dos_result got =
            dos_get_current_directory(static_cast<uint8_t>(drive + 1), current_directory);
        if (!got.ok()) {
            path = full_path{};
            return got.error;
        }
        current_directory.bytes[current_directory.size - 1] = '\0';
        apply(out, current_directory.bytes);
    }
    apply(out, rest);
    path.text[out.ended() ? 0 : out.length] = '\0';
    path.too_long = out.too_long;
    return dos_ok;
}

dos_error same_file(const char* a, const char* b, sameness& answer) {
    answer = sameness::different;
    component last_a = plain_last_component(a);
    component last_b = plain_last_component(b);
    if (last_a.length > 0 && last_b.length > 0 && !same_text(last_a.text, last_b.text))
        return dos_ok;
    if (dos_error e = qualify_name(a, full_a); e != dos_ok)
        return e;
    if (dos_error e = qualify_name(b, full_b); e != dos_ok)
        return e;
    if (full_a.too_long || full_b.too_long)
        answer = sameness::cannot_tell;
    else if (full_a.text[0] != '\0' && same_text(full_a.text, full_b.text))
        answer = sameness::same;
    return dos_ok;
}
