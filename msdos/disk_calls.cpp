#include "disk_calls.h"

#include "dos_calls.h"
#include "far_memory.h"
#include "int21.h"
#include "little_endian.h"

namespace {

// The packet of the form with CX FFFFh, which MS-DOS reads at DS:BX.
DOS_DATA dos_buffer<10> packet;

constexpr uint16_t packet_form = 0xFFFF;
// A buffer too small for the sectors asked: bad command, bad request structure length, as a
// driver would answer a request it cannot carry out.
constexpr uint16_t buffer_too_small = 0x0105;

uint16_t at(uint16_t offset, uint16_t plus) {
    return static_cast<uint16_t>(offset + plus);
}

} // namespace

uint32_t volume_sectors(const dos_drive_parameters& drive) {
    uint32_t clusters = drive.highest_cluster == 0 ? 0 : drive.highest_cluster - 1u;
    return drive.first_data_sector + clusters * drive.sectors_per_cluster;
}

// MS-DOS 4.0 widened sectors per FAT to a word at 0Fh, moving every field after it by one.
bool dos_get_drive_parameters(uint8_t drive, dos_drive_parameters& parameters) {
    dos_registers r{};
    r.ax = make_word(dos_function::get_drive_parameters, 0);
    r.dx = drive;
    r.ds = program_data_segment();
    r.es = r.ds;
    int21(r);
    if (low_byte(r.ax) != 0x00)
        return false;
    uint16_t segment = r.ds;
    uint16_t block = r.bx;
    uint16_t shift = dos_get_version().major >= 4 ? 1 : 0;
    dos_drive_parameters& p = parameters;
    p.drive = far_byte(segment, block);
    p.bytes_per_sector = far_word(segment, at(block, 0x02));
    p.sectors_per_cluster = static_cast<uint8_t>(far_byte(segment, at(block, 0x04)) + 1);
    p.reserved_sectors = far_word(segment, at(block, 0x06));
    p.fat_count = far_byte(segment, at(block, 0x08));
    p.root_entries = far_word(segment, at(block, 0x09));
    p.first_data_sector = far_word(segment, at(block, 0x0B));
    p.highest_cluster = far_word(segment, at(block, 0x0D));
    p.sectors_per_fat =
        shift != 0 ? far_word(segment, at(block, 0x0F)) : far_byte(segment, at(block, 0x0F));
    p.first_root_sector = far_word(segment, at(block, at(0x10, shift)));
    p.media = far_byte(segment, at(block, at(0x16, shift)));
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
    if (volume_sectors(drive) > 0xFFFF || first_sector + count > 0x10000) {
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
    int25(r);
    return disk_status{!r.carry, r.carry ? r.ax : uint16_t{0}};
}
