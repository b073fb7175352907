#include "io_sys_image.h"

placed_pair unpatched_at(size_t offset) {
    return {offset, 0x56, 0xAC};
}
placed_pair patched_at(size_t offset) {
    return {offset, 0xAC, 0x56};
}

std::string io_sys_image(size_t length, const std::vector<placed_pair>& pairs) {
    // Bytes 00h to F9h in turn: 56h is always followed by 57h and ACh by ADh, so only the
    // placed pairs are recognised, and a byte written in the wrong place shows.
    std::string bytes(length, '\0');
    for (size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<char>(i % 0xFA);
    for (const placed_pair& p : pairs) {
        if (p.offset < length)
            bytes[p.offset] = static_cast<char>(p.first);
        if (p.offset + 1 < length)
            bytes[p.offset + 1] = static_cast<char>(p.second);
    }
    return bytes;
}
