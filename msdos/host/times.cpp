/*
 * Converts both ways through the C library's local time, packing the date as year-1980, month, day
 * and the time as hours, minutes, half seconds.
 */
#include "host/times.h"

namespace {

constexpr dos_file_time earliest{0, 1 << 5 | 1};
constexpr dos_file_time latest{23 << 11 | 59 << 5 | 29, 127 << 9 | 12 << 5 | 31};

} // namespace

dos_file_time stamp_from_host_time(time_t when) {
    struct tm local;
    // Fails when the year does not fit tm_year, so the sign tells which end to clamp to.
    if (localtime_r(&when, &local) == nullptr)
        return when < 0 ? earliest : latest;
    int year = local.tm_year + 1900;
    if (year < 1980)
        return earliest;
    if (year > 2107)
        return latest;
    int seconds = local.tm_sec > 59 ? 59 : local.tm_sec; // a leap second
    // 13:45:31 packs as 13, 45 and 15, and reads back as 13:45:30.
    return dos_file_time{
        static_cast<uint16_t>(local.tm_hour << 11 | local.tm_min << 5 | seconds / 2),
        static_cast<uint16_t>((year - 1980) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday)};
}

time_t host_time_from_stamp(dos_file_time stamp) {
    struct tm local {};
    local.tm_year = 1980 + (stamp.date >> 9) - 1900;
    local.tm_mon = ((stamp.date >> 5) & 0x0F) - 1;
    local.tm_mday = stamp.date & 0x1F;
    local.tm_hour = stamp.time >> 11;
    local.tm_min = (stamp.time >> 5) & 0x3F;
    local.tm_sec = (stamp.time & 0x1F) * 2;
    // Lets mktime work out whether daylight saving time applied.
    local.tm_isdst = -1;
    return mktime(&local);
}
