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

// A character that no name holds, besides the separators, the point, the wildcards and the
// control characters: DOSBox 0.74 answers 3 (path not found) for a name with one, and so do
// both kinds of drive here. A colon is a drive's, or a device's ("NUL:").
constexpr bool is_forbidden_in_name(char c) {
    for (const char* forbidden = "\",;=[]|<>:"; *forbidden != '\0'; ++forbidden)
        if (c == *forbidden)
            return true;
    return false;
}

// Whether the NUL-terminated `name` holds * or ?.
constexpr bool has_wildcard(const char* name) {
    for (; *name != '\0'; ++name)
        if (*name == '*' || *name == '?')
            return true;
    return false;
}
