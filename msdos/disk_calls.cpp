#include "disk_calls.h"

#include <cstddef>

#include "dos_calls.h"
#include "far_memory.h"
#include "int21.h"
#include "little_endian.h"

namespace {

// The packet of the form with CX FFFFh, which MS-DOS reads at DS:BX.
DOS_DATA dos_buffer<10> packet;
constexpr uint16_t extended_block_length = extended_block_room - 2;
constexpr uint8_t not_mirrored = 0x80;

constexpr uint16_t packet_form = 0xFFFF;
// A buffer too small for the sectors asked: bad command, bad request structure length, as a
// driver would answer a request it cannot carry out.
constexpr uint16_t buffer_too_small = 0x0105;

uint16_t at(uint16_t offset, uint16_t plus) {
    return static_cast<uint16_t>(offset + plus);
}

// A field of a block: where it lies there, and where it goes in dos_drive_parameters, which
// was zeroed first. The fields are copied by these tables, byte by byte, as a .COM program
// has little room for code.
struct block_field {
    uint8_t from;
    uint8_t to;
    uint8_t size; // in bytes, and the flags below
};

// MS-DOS 4.0 widened sectors per FAT to a word at 0Fh, moving every field after it by one.
constexpr uint8_t widened = 0x10;
constexpr uint8_t moved = 0x20;

#define TO(member) static_cast<uint8_t>(offsetof(dos_drive_parameters, member))

constexpr block_field dos4_fields[] = {
    {0x00, TO(drive), 1},
    {0x02, TO(bytes_per_sector), 2},
    {0x04, TO(sectors_per_cluster), 1}, // less one
    {0x06, TO(reserved_sectors), 2},
    {0x08, TO(fat_count), 1},
    {0x09, TO(root_entries), 2},
    {0x0B, TO(first_data_sector), 2},
    {0x0D, TO(highest_cluster), 2},
    {0x0F, TO(sectors_per_fat), 1 | widened},
    {0x10, TO(first_root_sector), 2 | moved},
    {0x16, TO(media), 1 | moved},
};

// The extended block's doublewords, behind the DOS 4 block.
constexpr block_field fat32_fields[] = {
    {0x29, TO(first_data_sector), 4},
    {0x2D, TO(highest_cluster), 4},
    {0x31, TO(sectors_per_fat), 4},
    {0x35, TO(root_cluster), 4},
};

#undef TO

void copy_fields(uint16_t segment, uint16_t block, uint16_t shift, const block_field* f,
                 const block_field* end, dos_drive_parameters& p) {
    auto* to = reinterpret_cast<uint8_t*>(&p);
    for (; f != end; ++f) {
        uint16_t from = at(block, f->from);
        uint8_t size = f->size & 0x0F;
        if ((f->size & moved) != 0)
            from = at(from, shift);
        if ((f->size & widened) != 0)
            size = static_cast<uint8_t>(size + shift);
        for (uint8_t i = 0; i < size; ++i)
            to[f->to + i] = far_byte(segment, at(from, i));
    }
}

__attribute__((noinline)) void read_block(uint16_t segment, uint16_t block, uint16_t shift,
                                          dos_drive_parameters& p) {
    p = dos_drive_parameters{};
    copy_fields(segment, block, shift, dos4_fields, dos4_fields + 11, p);
    ++p.sectors_per_cluster;
}

} // namespace

uint32_t volume_sectors(const dos_drive_parameters& drive) {
    uint32_t clusters = drive.highest_cluster == 0 ? 0 : drive.highest_cluster - 1u;
    return drive.first_data_sector + clusters * drive.sectors_per_cluster;
}

bool dos_get_drive_parameters(uint8_t drive, dos_drive_parameters& parameters) {
    dos_registers r{};
    r.ax = make_word(dos_function::get_drive_parameters, 0);
    r.dx = drive;
    r.ds = program_data_segment();
    r.es = r.ds;
    int21(r);
    if (low_byte(r.ax) != 0x00)
        return false;
    read_block(r.ds, r.bx, dos_get_version().major >= 4 ? 1 : 0, parameters);
    return true;
}

// The block begins as the one of MS-DOS 4.0 does, but that its words hold nothing FAT32 widened.
// A zero sector size ahead of the call tells a block that MS-DOS filled from a buffer that an
// MS-DOS without the function left as it was (it returns AL 00h), whatever AX then holds.
bool dos_get_extended_drive_parameters(uint8_t drive, char* room,
                                       dos_drive_parameters& parameters) {
    auto* bytes = reinterpret_cast<uint8_t*>(room);
    const uint8_t* b = bytes + 2;
    put_little_endian_word(bytes, extended_block_length);
    put_little_endian_word(bytes + 4, 0);
    dos_registers r{};
    r.ax = make_word(dos_function::fat32, fat32_function::get_extended_drive_parameters);
    r.cx = extended_block_room;
    r.dx = drive;
    r.ds = program_data_segment();
    r.es = r.ds;
    r.di = near_offset(room, extended_block_room);
    int21(r);
    if (r.carry)
        return false;
    dos_drive_parameters& p = parameters;
    read_block(r.es, at(r.di, 2), 1, p);
    if (p.bytes_per_sector == 0)
        return false;
    copy_fields(r.es, at(r.di, 2), 0, fat32_fields, fat32_fields + 4, p);
    uint8_t flags = b[0x23];
    if ((flags & not_mirrored) != 0)
        p.active_fat = flags & 0x0F;
    return true;
}

// The packet form wherever the old one cannot number the sectors: on a volume past 65,535
// sectors, which MS-DOS 4.0 and later refuse to read otherwise, and for a run past them.
disk_status dos_absolute_read(const dos_drive_parameters& drive, uint32_t first_sector,
                              uint16_t count, near_span buffer) {
    if (uint32_t{count} * drive.bytes_per_sector > buffer.length)
        return disk_status{false, buffer_too_small};
    dos_registers r{};
    r.ax = drive.drive;
    r.ds = program_data_segment();
    r.es = r.ds;
    bool fat32 = drive.root_cluster != 0;
    if (fat32 || volume_sectors(drive) > 0xFFFF || uint64_t{first_sector} + count > 0x10000) {
        auto* bytes = reinterpret_cast<uint8_t*>(packet.bytes);
        put_little_endian_long(bytes, first_sector);
        put_little_endian_word(bytes + 4, count);
        put_little_endian_word(bytes + 6, buffer.offset);
        put_little_endian_word(bytes + 8, r.ds);
        r.cx = packet_form;
        r.bx = span_of(packet).offset;
    } else {
        r.cx = count;
        r.dx = static_cast<uint16_t>(first_sector);
        r.bx = buffer.offset;
    }
    if (fat32) {
        r.ax = make_word(dos_function::fat32, fat32_function::extended_absolute_read);
        r.dx = static_cast<uint16_t>(drive.drive + 1);
        r.si = 0; // a read
        int21(r);
    } else {
        int25(r);
    }
    return disk_status{!r.carry, r.carry ? r.ax : uint16_t{0}};
}
