// IO.SYS images for the patcher's scenarios: a file of a given length whose bytes follow a
// fixed pattern, with byte pairs placed at chosen offsets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

// Where each affected release keeps the pair that the patch swaps.
constexpr size_t offset_205 = 0x118F;
constexpr size_t offset_211 = 0x13DA;
constexpr size_t offset_310 = 0x1469;

// Each affected release by its version, as MSDOS_VERSION gives it, and the offset of its pair.
struct release {
    const char* version;
    size_t offset;
};

inline void PrintTo(const release& r, std::ostream* os) {
    *os << r.version;
}

inline const release releases[] = {
    {"2.05", offset_205}, {"2.11", offset_211}, {"3.10", offset_310}};

struct placed_pair {
    size_t offset;
    uint8_t first;
    uint8_t second;
};

// 56h ACh, as the release was delivered, and ACh 56h, as the patch leaves it.
placed_pair unpatched_at(size_t offset);
placed_pair patched_at(size_t offset);

// `length` bytes of the pattern with the pairs written over it; a pair that runs past the
// end keeps only the bytes that fit. No two neighbouring pattern bytes form a recognised pair.
std::string io_sys_image(size_t length, const std::vector<placed_pair>& pairs = {});
