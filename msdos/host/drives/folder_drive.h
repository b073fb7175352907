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
    bool wildcard = false; // the last component holds * or ?; `exists` is then false
};

class folder_drive final : public drive {
  public:
    // `root` is a real path: no symbolic link in it.
    explicit folder_drive(std::string root) : root_(std::move(root)) {}

    // Looks the components up, an exact match preferred, else the first entry in byte order
    // that matches without regard to case. Gives 3 for a missing or non-directory intermediate
    // component, 5 for a symbolic link that leads outside the drive's root or nowhere. A
    // missing last component is no error here: `exists` tells.
    dos_error look_up(const parsed_name& name, host_name& found) const;

    dos_error check_parent(const parsed_name& name) override;
    dos_error open(const parsed_name& name, uint8_t access,
                   std::unique_ptr<open_file>& opened) override;
    dos_error create(const parsed_name& name, uint8_t attributes,
                     std::unique_ptr<open_file>& opened) override;
    dos_error remove(const parsed_name& name) override;
    dos_error get_attributes(const parsed_name& name, uint8_t& attributes) override;
    dos_error set_attributes(const parsed_name& name, uint8_t attributes) override;
    dos_error find_first(const parsed_name& name, uint8_t attributes, found_file& found) override;

  private:
    // The existing file or directory that `name` gives.
    dos_error existing(const parsed_name& name, host_name& found) const;

    std::string root_;
};
