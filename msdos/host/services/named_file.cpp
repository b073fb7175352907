/*
 * A name that resolves but holds a wildcard still ends in an error, never in success.
 */
#include "host/services/named_file.h"

dos_error resolve_named_file(const dos_registers& r, parsed_name& name, drive*& on) {
    if (dos_error e = resolve_file_name(request_name(r), name, on); e != dos_ok)
        return e;
    if (name.wildcard)
        return name_with_wildcard(*on, name, dos_file_not_found);
    return dos_ok;
}
