// Drives write-protected by MSDOS_READ_ONLY, a folder and a disk image: they read as before,
// and every call that would change them fails as a write-protected image's calls do, the
// drive left as it was.
#include <memory>
#include <string>

#include "data_segment.h"
#include "fat_image.h"
#include "host/handles.h"
#include "host/host_dos.h"
#include "host_fixture.h"
#include "same_bytes.h"

namespace {

// Maps a disk image as drive A and a folder as drive C, both write-protected, and runs one table
// of changing calls against each. SetUp fills both drives while they can still be written and
// keeps a copy of the image's bytes; the test reads a file, expects each call to fail with its
// listed error, and then compares folder and image with what they held at the start.
class write_protection_test : public host_dos_test {
  protected:
    void SetUp() override {
        host_dos_test::SetUp();
        make_file("C/FILE.TXT", "on the folder");
        image = std::make_unique<scratch_image>(image_kinds[1]);
        image->put("::/FILE.TXT", "on the image");
        // Taken before the image is mapped, so a write made by the mapping itself would show in
        // the final comparison too.
        image_at_start = read_bytes(image->path());
        std::string problem;
        // The earlier mapping is dropped before map_drive fills the slot again; the last argument,
        // true, makes the new mapping write-protected.
        settings().drives[2].reset();
        ASSERT_TRUE(map_drive(settings(), 2, host("C").string(), problem, true)) << problem;
        settings().drives[0].reset();
        ASSERT_TRUE(map_drive(settings(), 0, image->path(), problem, true)) << problem;
    }
    std::unique_ptr<scratch_image> image;
    std::string image_at_start;
};

struct refused_call {
    const char* name;
    // A plain function pointer, so the lambdas in the table can capture nothing and get the drive
    // as a prefix such as "A:\".
    dos_result (*call)(const std::string& drive);
    uint16_t error;
};

// The error depends on what the call meets first: opening a missing file for writing gives file
// not found, not access denied, so the name is looked up before the protection counts.
const refused_call refused_calls[] = {
    {"open_for_writing",
     [](const std::string& d) { return dos_open(dos_name(d + "FILE.TXT"), open_mode::write); },
     dos_access_denied},
    {"open_for_both",
     [](const std::string& d) { return dos_open(dos_name(d + "FILE.TXT"), open_mode::read_write); },
     dos_access_denied},
    {"open_missing_for_writing",
     [](const std::string& d) { return dos_open(dos_name(d + "NONE.TXT"), open_mode::write); },
     dos_file_not_found},
    {"create_new", [](const std::string& d) { return dos_create(dos_name(d + "NEW.TXT"), 0); },
     dos_access_denied},
    {"create_over", [](const std::string& d) { return dos_create(dos_name(d + "FILE.TXT"), 0); },
     dos_access_denied},
    {"delete", [](const std::string& d) { return dos_remove(dos_name(d + "FILE.TXT")); },
     dos_access_denied},
    {"set_attributes",
     [](const std::string& d) { return dos_set_attributes(dos_name(d + "FILE.TXT"), 0x01); },
     dos_access_denied},
};

TEST_F(write_protection_test, a_write_protected_drive_reads_and_refuses_every_change) {
    for (const char* drive : {"A:\\", "C:\\"}) {
        uint16_t handle = open_or_fail(std::string(drive) + "FILE.TXT", open_mode::read);
        // The two files differ in contents, so this also proves that each letter reaches its own
        // drive.
        EXPECT_EQ(dos_read_rest(handle), drive[0] == 'A' ? "on the image" : "on the folder");
        EXPECT_TRUE(dos_close(handle).ok());
        for (const refused_call& c : refused_calls) {
            dos_result r = c.call(drive);
            EXPECT_FALSE(r.ok()) << drive << " " << c.name;
            EXPECT_EQ(r.error, c.error) << drive << " " << c.name;
        }
    }
    reset_handles();
    EXPECT_EQ(host_bytes(host("C/FILE.TXT")), "on the folder");
    // A refused create must not leave an empty file behind.
    EXPECT_FALSE(std::filesystem::exists(host("C/NEW.TXT")));
    EXPECT_SAME_BYTES(read_bytes(image->path()), image_at_start);
    // A write-protected image is only read: another run may read it meanwhile.
    std::string problem;
    // A second host_settings stands in for the other run: the first still has the image mapped, so
    // this succeeds only if both may hold it at once.
    host_settings other{};
    EXPECT_TRUE(map_drive(other, 0, image->path(), problem, true)) << problem;
}

} // namespace
