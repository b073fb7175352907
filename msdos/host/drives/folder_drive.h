// A host folder as a drive: names looked up among host entries without regard to case, files
// opened as host descriptors, attributes in user.DOSATTRIB. A drive is a jail: no name, however
// it is made, reaches a host file outside the drive's root.
#pragma once

#include <cstdint>
#include <string>

#include "host/drives/drive.h"

struct host_name {
    std::string path;  // the host path
    std::string entry; // the last component as the host spells it, in upper case when it is
                       // missing (as a new file is named); empty for a drive's root
    uint8_t drive = 0; // 0 for A
    bool exists = false;
    bool wildcard = false;                // the last component holds * or ?; `exists` is then false
    dos_device device = dos_device::none; // a device: `path` and `entry` are empty
};

// Looks the components up, an exact match preferred, else the first entry in byte order that
// matches without regard to case. Gives 3 for a missing or non-directory intermediate
// component, 5 for a symbolic link that leads outside the drive's root or nowhere. A missing
// last component is no error here: `exists` tells.
dos_error look_up_in_folder(const parsed_name& name, host_name& found);

// A name of a folder drive as a host path: parse_name, then look_up_in_folder; 3 on a drive
// of another kind.
dos_error resolve_host_name(const char* dos_name, host_name& found);

class folder_drive final : public drive {
  public:
    dos_error check_parent(const parsed_name& name) override;
    dos_error open(const parsed_name& name, uint8_t access, open_file& opened) override;
    dos_error create(const parsed_name& name, uint8_t attributes, open_file& opened) override;
    dos_error remove(const parsed_name& name) override;
    dos_error get_attributes(const parsed_name& name, uint8_t& attributes) override;
    dos_error set_attributes(const parsed_name& name, uint8_t attributes) override;
    dos_error find_first(const parsed_name& name, uint8_t attributes, found_file& found) override;
};
