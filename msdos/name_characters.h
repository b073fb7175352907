// The characters of MS-DOS names, read alike by the programs and by the host's MS-DOS.
#pragma once

// MS-DOS takes a slash between components as it takes a backslash.
constexpr bool is_separator(char c) {
    return c == '\\' || c == '/';
}

// A character of a name in upper case, as MS-DOS makes it: only the ASCII letters change.
constexpr char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Whether the NUL-terminated `name` holds * or ?.
constexpr bool has_wildcard(const char* name) {
    for (; *name != '\0'; ++name)
        if (*name == '*' || *name == '?')
            return true;
    return false;
}
