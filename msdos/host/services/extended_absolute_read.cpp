// Function 7305h: the extended absolute read, which MS-DOS 7.1 brought with FAT32, of a drive's
// logical sectors as interrupt 25h numbers them, by interrupt 25h's packet. Served whatever
// version function 30h reports, on every drive that is a disk; its errors are MS-DOS error
// codes, not interrupt 25h's status words.
#include "host/drives/drive.h"
#include "host/services/services.h"
#include "little_endian.h"

namespace {

constexpr uint16_t packet_form = 0xFFFF;
constexpr size_t packet_size = 10;
constexpr uint16_t write_bit = 0x0001;
// Interrupt 26h is not served, and neither is this form of it: the host's drives are written
// through their files alone, so an absolute write finds the disk write-protected.
constexpr dos_error absolute_write = dos_write_protected;
constexpr dos_error sector_not_found = static_cast<dos_error>(0x001B);

} // namespace

// DL the drive, 1 for A (0 names none here), CX FFFFh, DS:BX the packet {first sector dword,
// count word, buffer far pointer} and SI the mode, bit 0 clear for a read. The buffer lies in
// the data segment, as for every service.
dos_error service_extended_absolute_read(dos_registers& r) {
    uint8_t asked = low_byte(r.dx);
    drive* on = asked == 0 || asked > 26 ? nullptr : drive_of(static_cast<uint8_t>(asked - 1));
    disk_parameters disk{};
    if (on == nullptr || !on->disk(disk))
        return dos_invalid_drive;
    if (r.cx != packet_form)
        return dos_invalid_function;
    if ((r.si & write_bit) != 0)
        return absolute_write;
    auto* packet = reinterpret_cast<const uint8_t*>(
        request_far_bytes("function 7305h", "the packet at DS:BX", r.ds, r.bx, packet_size));
    uint32_t first = little_endian_long(packet);
    uint32_t count = little_endian_word(packet + 4);
    if (first > disk.total_sectors || count > disk.total_sectors - first)
        return sector_not_found;
    auto* buffer = reinterpret_cast<uint8_t*>(
        request_far_bytes("function 7305h", "the buffer", little_endian_word(packet + 8),
                          little_endian_word(packet + 6), size_t{count} * disk.sector_size));
    if (count != 0 && on->read_sectors(first, count, buffer) != dos_ok)
        return dos_general_failure;
    return dos_ok;
}
