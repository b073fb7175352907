// Interrupt 25h: absolute disk read, of the logical sectors of a drive's volume as MS-DOS
// numbers them there (0 the volume's boot sector, whatever partition, interleave or container
// lies around it), read through the volume itself, so that they are what the program wrote
// and what another program wrote meanwhile is noticed. Interrupt 26h is not served.
#include <vector>

#include "host/drives/drive.h"
#include "host/services/services.h"
#include "little_endian.h"

namespace {

// What MS-DOS leaves in AX with the carry flag: the disk's status in AH and in AL the critical
// error code that interrupt 24h would be given.
constexpr dos_error status_word(uint8_t status, uint8_t critical) {
    return static_cast<dos_error>(make_word(status, critical));
}
// A drive with no block device behind it: no such letter, or a folder, which MS-DOS would have
// as a network or redirected drive. MS-DOS gives unknown unit (01h), with the status of a bad
// address mark (02h).
constexpr dos_error unknown_unit = status_word(0x02, 0x01);
// A sector past the volume's last: sector not found, as both the status and the error.
constexpr dos_error sector_not_found = status_word(0x04, 0x08);
// MS-DOS 4.0 and later (and Compaq's 3.31) refuse the old form on a volume of more than 65,535
// sectors, whose sectors its 16-bit DX cannot all number: AX 0207h (unknown media). MS-DOS 7.1
// answers so on a FAT32 drive in either form: function 7305h reads it.
constexpr dos_error use_the_packet = status_word(0x02, 0x07);
// Sectors that the host cannot read: general failure, the controller failing.
constexpr dos_error read_failure = status_word(0x20, 0x0C);

constexpr uint16_t packet_form = 0xFFFF;
constexpr size_t packet_size = 10;

// The form with a packet came with MS-DOS 4.0, and before it with Compaq's 3.31.
bool knows_the_packet() {
    const host_settings& s = settings();
    return s.major_version >= 4 || (s.major_version == 3 && s.minor_version == 31);
}

struct read_request {
    uint32_t first;
    uint32_t count;
    uint16_t segment;
    uint16_t offset;
};

// With CX FFFFh, DS:BX is the packet {first sector dword, count word, buffer far pointer}. An
// MS-DOS that does not know it takes CX as the count of sectors, as this does then.
read_request request_of(const dos_registers& r) {
    if (r.cx != packet_form || !knows_the_packet())
        return {r.dx, r.cx, r.ds, r.bx};
    auto* packet = reinterpret_cast<const uint8_t*>(
        request_far_bytes("interrupt 25h", "the packet at DS:BX", r.ds, r.bx, packet_size));
    return {little_endian_long(packet), little_endian_word(packet + 4),
            little_endian_word(packet + 8), little_endian_word(packet + 6)};
}

} // namespace

// AL the drive (0 for A). The buffer, wherever the request names it, lies in the data segment;
// any other address stops the program, as for every service.
dos_error service_absolute_read(dos_registers& r) {
    drive* on = drive_of(low_byte(r.ax));
    disk_parameters disk{};
    if (on == nullptr || !on->disk(disk))
        return unknown_unit;
    if (disk.is_fat32() ||
        (r.cx != packet_form && knows_the_packet() && disk.total_sectors > 0xFFFF))
        return use_the_packet;
    read_request request = request_of(r);
    if (request.first > disk.total_sectors || request.count > disk.total_sectors - request.first)
        return sector_not_found;
    auto* buffer = reinterpret_cast<uint8_t*>(
        request_far_bytes("interrupt 25h", "the buffer", request.segment, request.offset,
                          size_t{request.count} * disk.sector_size));
    if (request.count != 0 && on->read_sectors(request.first, request.count, buffer) != dos_ok)
        return read_failure;
    return dos_ok;
}
