/*
 * Holds one constant table of served calls and the lookup over it. A row ties an interrupt,
 * function and subfunction to its handler, and also says what the call takes, what it does to
 * handles and whether it may fail. The lookup walks the rows in order and hands out a pointer into
 * the table, which stays valid for the whole run and is not to be freed.
 */
#include "host/services/service_table.h"

#include "dos_calls.h"
#include "host/services/services.h"

namespace {

using enum service_operand;
using enum handle_effect;
// Short name for the wildcard in the subfunction column; being -1, it can equal no AL value, which
// lies in 0 to 255.
constexpr int any = every_subfunction;
constexpr bool can_fail = true;
constexpr bool cannot_fail = false;
constexpr uint8_t i21 = dos_interrupt::functions;

// Columns follow the member order of dos_service. The first match wins, so a row with `any` placed
// before a row for one subfunction of the same function would hide it.
constexpr dos_service services[] = {
    {i21, dos_function::terminate, any, service_terminate, nothing, none, cannot_fail},
    {i21, dos_function::read_key_with_echo, any, service_read_key_with_echo, nothing, none,
     cannot_fail},
    {i21, dos_function::print_string, any, service_print_string, nothing, none, cannot_fail},
    {i21, dos_function::get_current_drive, any, service_get_current_drive, nothing, none,
     cannot_fail},
    {i21, dos_function::set_transfer_address, any, service_set_transfer_address, nothing, none,
     cannot_fail},
    {i21, dos_function::get_version, any, service_get_version, nothing, none, cannot_fail},
    {i21, dos_function::create, any, service_create, name, opens, can_fail},
    {i21, dos_function::open, any, service_open, name, opens, can_fail},
    {i21, dos_function::close, any, service_close, handle, closes, can_fail},
    {i21, dos_function::read, any, service_read, handle, none, can_fail},
    {i21, dos_function::write, any, service_write, handle, none, can_fail},
    {i21, dos_function::remove, any, service_remove, name, none, can_fail},
    {i21, dos_function::seek, any, service_seek, handle, none, can_fail},
    {i21, dos_function::attributes, any, service_attributes, name, none, can_fail},
    {i21, dos_function::device_control, 0x00, service_get_device_information, handle, none,
     can_fail},
    {i21, dos_function::get_current_directory, any, service_get_current_directory, nothing, none,
     can_fail},
    {i21, dos_function::exit, any, service_exit_with_code, nothing, none, cannot_fail},
    {i21, dos_function::find_first, any, service_find_first, name, none, can_fail},
    {i21, dos_function::find_next, any, service_find_next, nothing, none, can_fail},
    {i21, dos_function::file_time, any, service_file_time, handle, none, can_fail},
    {i21, dos_function::create_new, any, service_create_new, name, opens, can_fail},
    {i21, dos_function::get_drive_parameters, any, service_get_drive_parameters, nothing, none,
     cannot_fail},
    {i21, dos_function::fat32, fat32_function::get_extended_drive_parameters,
     service_get_extended_drive_parameters, nothing, none, can_fail},
    {i21, dos_function::fat32, fat32_function::extended_absolute_read,
     service_extended_absolute_read, nothing, none, can_fail},
    {dos_interrupt::absolute_read, 0, any, service_absolute_read, nothing, none, can_fail},
};

} // namespace

// AH counts only for interrupt 21h. Interrupt 25h with AH 7 and AL 2 still finds the absolute_read
// row, though that row holds function 0, because the function test is skipped and its subfunction
// is `any`.
const dos_service* find_service(uint8_t interrupt, uint8_t function, uint8_t subfunction) {
    for (const dos_service& service : services)
        if (service.interrupt == interrupt &&
            (interrupt != dos_interrupt::functions || service.function == function) &&
            (service.subfunction == every_subfunction || service.subfunction == subfunction))
            return &service;
    // Also reached when the function is listed but the subfunction is not: device_control with AL
    // 1 matches no row, since its only row wants 0.
    return nullptr;
}
