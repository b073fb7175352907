// A scratch folder for the host's MS-DOS: drives C and A as folders in it, the settings set
// directly, the handle table fresh, and names and data placed in the data segment.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "dos_calls.h"
#include "int21.h"

class host_dos_test : public testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // The host path of `relative` in the scratch folder ("C/DOCS/README.TXT").
    std::filesystem::path host(const std::string& relative) const { return scratch_ / relative; }
    // A host file with `bytes`, its folders made as needed.
    std::filesystem::path make_file(const std::string& relative, const std::string& bytes = "");
    std::filesystem::path make_folder(const std::string& relative);
    // Maps drive `letter` (0 for A) to the disk image at `path` in place of its folder.
    void mount_image(int letter, const std::string& path);

    std::filesystem::path scratch_;
};

// A file system mounted on a folder for the length of a test, where the user may mount.
class scoped_mount {
  public:
    scoped_mount(const std::filesystem::path& folder, const char* type, const char* options);
    ~scoped_mount();
    scoped_mount(const scoped_mount&) = delete;
    scoped_mount& operator=(const scoped_mount&) = delete;
    bool mounted() const { return mounted_; }

  private:
    std::filesystem::path folder_;
    bool mounted_;
};

// Whether the file system of `p` keeps user extended attributes, as the attribute tests need.
bool keeps_extended_attributes(const std::filesystem::path& p);

// `name` placed in the data segment, as requests take it. One name at a time.
near_span dos_name(const std::string& name);
// `bytes` placed in the data segment, for a write.
near_span dos_bytes(const std::string& bytes);
// Room for `count` bytes in the data segment, for a read, and what it holds then.
near_span dos_room(size_t count);
std::string room_text(size_t count);

// A request with AX, BX, CX and DX as given and DS the data segment; the registers after it.
dos_registers dos_request(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0);

// Opening, creating and writing that fail the test when MS-DOS refuses, or writes less.
uint16_t open_or_fail(const std::string& name, uint8_t mode);
uint16_t create_or_fail(const std::string& name);
void write_or_fail(uint16_t handle, const std::string& bytes);

// Every byte from `handle` to its end, read through MS-DOS.
std::string dos_read_rest(uint16_t handle);
// The bytes of a host file.
std::string host_bytes(const std::filesystem::path& p);
