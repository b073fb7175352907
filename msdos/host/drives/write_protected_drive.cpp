// A drive write-protected by a setting, whatever kind it is: the calls that read go through,
// the calls that would change it give what a write-protected image gives: 5, and for opening
// a file for writing first the 2 or 3 of a file or folder that is missing.
#include "host/drives/drive.h"

namespace {

class write_protected final : public drive {
  public:
    explicit write_protected(std::shared_ptr<drive> inner) : inner_(std::move(inner)) {}

    dos_error check_parent(const parsed_name& name) override { return inner_->check_parent(name); }
    dos_error open(const parsed_name& name, uint8_t access,
                   std::unique_ptr<open_file>& opened) override {
        if (access == 0)
            return inner_->open(name, access, opened);
        uint8_t attributes = 0;
        dos_error e = inner_->get_attributes(name, attributes);
        return e != dos_ok ? e : dos_access_denied;
    }
    dos_error create(const parsed_name&, uint8_t, std::unique_ptr<open_file>&) override {
        return dos_access_denied;
    }
    dos_error create_new(const parsed_name&, uint8_t, std::unique_ptr<open_file>&) override {
        return dos_access_denied;
    }
    dos_error remove(const parsed_name&) override { return dos_access_denied; }
    dos_error get_attributes(const parsed_name& name, uint8_t& attributes) override {
        return inner_->get_attributes(name, attributes);
    }
    dos_error set_attributes(const parsed_name&, uint8_t) override { return dos_access_denied; }
    dos_error identity(const parsed_name& name, file_identity& file) override {
        return inner_->identity(name, file);
    }
    dos_error find_one(const parsed_name& name, uint8_t attributes, found_file& found) override {
        return inner_->find_one(name, attributes, found);
    }
    std::unique_ptr<file_search> search(const parsed_name& name, uint8_t attributes) override {
        return inner_->search(name, attributes);
    }

    bool disk(disk_parameters& parameters) override { return inner_->disk(parameters); }
    dos_error read_sectors(uint32_t first, uint32_t count, uint8_t* bytes) override {
        return inner_->read_sectors(first, count, bytes);
    }

    file_identity kept_in() const override { return inner_->kept_in(); }

  private:
    std::shared_ptr<drive> inner_;
};

} // namespace

std::shared_ptr<drive> write_protected_drive(std::shared_ptr<drive> inner) {
    return std::make_shared<write_protected>(std::move(inner));
}
