#include "fat/fat_codec.h"

#include "little_endian.h"

namespace fat {

namespace {

// Two 12-bit entries share three bytes: an even cluster's entry is the low 12 bits of the
// word at its first byte, an odd one's the high 12.
size_t first_byte_12(uint32_t cluster) {
    return size_t{cluster} * 3 / 2;
}

uint32_t read_12(const uint8_t* table, uint32_t cluster) {
    uint32_t pair = little_endian_word(table + first_byte_12(cluster));
    return cluster % 2 == 0 ? pair & 0xFFF : pair >> 4;
}

void write_12(uint8_t* table, uint32_t cluster, uint32_t value) {
    uint8_t* at = table + first_byte_12(cluster);
    value &= 0xFFF;
    if (cluster % 2 == 0) {
        at[0] = static_cast<uint8_t>(value);
        at[1] = static_cast<uint8_t>((at[1] & 0xF0) | value >> 8);
    } else {
        at[0] = static_cast<uint8_t>((at[0] & 0x0F) | (value & 0x0F) << 4);
        at[1] = static_cast<uint8_t>(value >> 4);
    }
}

size_t first_byte_16(uint32_t cluster) {
    return size_t{cluster} * 2;
}

uint32_t read_16(const uint8_t* table, uint32_t cluster) {
    return little_endian_word(table + first_byte_16(cluster));
}

void write_16(uint8_t* table, uint32_t cluster, uint32_t value) {
    put_little_endian_word(table + first_byte_16(cluster), static_cast<uint16_t>(value));
}

// The top four bits of a 32-bit entry are reserved: not part of the cluster number, and kept
// as they are when the entry is written.
constexpr uint32_t mask_32 = 0x0FFFFFFF;

size_t first_byte_32(uint32_t cluster) {
    return size_t{cluster} * 4;
}

uint32_t read_32(const uint8_t* table, uint32_t cluster) {
    return little_endian_long(table + first_byte_32(cluster)) & mask_32;
}

void write_32(uint8_t* table, uint32_t cluster, uint32_t value) {
    uint8_t* at = table + first_byte_32(cluster);
    put_little_endian_long(at, (little_endian_long(at) & ~mask_32) | (value & mask_32));
}

} // namespace

const fat_codec fat12_codec{
    .bits = 12,
    .mask = 0xFFF,
    .end_of_chain = 0xFFF,
    .first_end_mark = 0xFF8,
    .bad_cluster = 0xFF7,
    .bytes_of_entry = 2,
    .first_byte = first_byte_12,
    .read = read_12,
    .write = write_12,
};

const fat_codec fat16_codec{
    .bits = 16,
    .mask = 0xFFFF,
    .end_of_chain = 0xFFFF,
    .first_end_mark = 0xFFF8,
    .bad_cluster = 0xFFF7,
    .bytes_of_entry = 2,
    .first_byte = first_byte_16,
    .read = read_16,
    .write = write_16,
};

const fat_codec fat32_codec{
    .bits = 32,
    .mask = mask_32,
    .end_of_chain = mask_32,
    .first_end_mark = 0x0FFFFFF8,
    .bad_cluster = 0x0FFFFFF7,
    .bytes_of_entry = 4,
    .first_byte = first_byte_32,
    .read = read_32,
    .write = write_32,
};

} // namespace fat
