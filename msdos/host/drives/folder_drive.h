// A host folder as a drive: names looked up among host entries without regard to case, files
// opened as host descriptors, attributes in user.DOSATTRIB. A drive is a jail: every name is
// resolved from the descriptor of the drive's root, beneath it (folder_walk.h), and every
// change goes through the descriptor of the entry or of its folder, so that no name, however
// it is made and whatever another process changes meanwhile, reaches a host file outside the
// drive. Symbolic links that stay inside the drive are followed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <sys/stat.h>

#include "host/drives/drive.h"
#include "host/drives/folder_listings.h"
#include "host/drives/folder_walk.h"
#include "host/posix_files.h"

struct host_name {
    std::string path;     // the host path, for reports
    std::string relative; // from the drive's root, the host's spellings with '/'; "" for the root
    std::string entry;    // the last component as the host spells it, in upper case when it is
                          // missing (as a new file is named); empty for a drive's root
    walked_folder folder; // the folder that holds the entry, opened beneath the drive's root
    uint8_t drive = 0;    // 0 for A
    bool exists = false;
    bool is_folder = false;    // an existing entry that is a folder, or a link to one
    bool through_link = false; // an existing entry that is a link, followed by the walk
    struct stat status {};     // an existing entry's, or of what its link leads to
    bool wildcard = false;     // the last component holds * or ?; `exists` is then false
};

class folder_drive final : public drive {
  public:
    // The drive whose root is the host folder `root`; nullptr and a one-line `reason` when it
    // cannot be opened.
    static std::unique_ptr<folder_drive> mount(const std::string& root, std::string& reason);

    // Looks the components up without regard to case (find_entry). Gives 3 for a missing or
    // non-directory intermediate component, 5 for a symbolic link that leads outside the drive's
    // root or nowhere. A missing last component is no error here: `exists` tells.
    dos_error look_up(const parsed_name& name, host_name& found) const;

    dos_error check_parent(const parsed_name& name) override;
    dos_error open(const parsed_name& name, uint8_t access,
                   std::unique_ptr<open_file>& opened) override;
    dos_error create(const parsed_name& name, uint8_t attributes,
                     std::unique_ptr<open_file>& opened) override;
    dos_error create_new(const parsed_name& name, uint8_t attributes,
                         std::unique_ptr<open_file>& opened) override;
    dos_error remove(const parsed_name& name) override;
    dos_error get_attributes(const parsed_name& name, uint8_t& attributes) override;
    dos_error set_attributes(const parsed_name& name, uint8_t attributes) override;
    dos_error identity(const parsed_name& name, file_identity& file) override;
    dos_error find_one(const parsed_name& name, uint8_t attributes, found_file& found) override;
    // In folder_search.cpp.
    std::unique_ptr<file_search> search(const parsed_name& name, uint8_t attributes) override;

  private:
    folder_drive(unique_fd root, std::string path)
        : walk_(std::move(root)), path_(std::move(path)) {}

    // The host's spelling of `component` in `folder`: the name as given, in upper case or in
    // lower case where one of them is there, else the first entry in byte order that matches
    // without regard to case; empty when none does.
    std::string find_entry(int folder, const std::string& component) const;
    // The existing file or directory that `name` gives.
    dos_error existing(const parsed_name& name, host_name& found) const;
    // The entry that `found` names opened with `flags`, or for reading when it is a folder, its
    // status in `st`. Only regular files and folders are files: a FIFO, a socket or a device
    // gives 5 and is never opened, told by the status that the look-up took.
    dos_error open_entry(const host_name& found, int flags, unique_fd& fd, struct stat& st) const;
    // The same for a call that uses or changes the file (open, create over it, delete, set its
    // attributes): the file that a drive is kept in, an image, gives 5 before anything is
    // changed, whatever name reaches it.
    dos_error open_to_use(const host_name& found, int flags, unique_fd& fd, struct stat& st) const;
    // A file made by `name`, or with `only_new` false an existing one emptied; `again` when
    // an entry of that name appeared between the look-up and the making.
    dos_error create_once(const parsed_name& name, uint8_t attributes, bool only_new,
                          std::unique_ptr<open_file>& opened, bool& again);

    mutable folder_walk walk_;
    std::string path_;
    mutable folder_listings listings_;
};
