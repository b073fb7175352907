// Another program's write that the image file's times do not show (a file system that keeps
// them to the second, a write within the same second): the volume still never writes over
// that program's FAT or entries, and an open file whose clusters it took still fails.
#include <functional>

#include "disks/disk.h"
#include "fat_fixture.h"
#include "same_bytes.h"

namespace {

constexpr uint8_t read_write_mode = 2;

// The image as a disk whose clock never shows another program's write.
class clock_blind_disk final : public disks::sector_device {
  public:
    explicit clock_blind_disk(std::unique_ptr<disks::sector_device> disk)
        : disk_(std::move(disk)) {}
    uint32_t sector_size() const override { return disk_->sector_size(); }
    uint32_t sector_count() const override { return disk_->sector_count(); }
    bool writable() const override { return disk_->writable(); }
    bool read(uint32_t first, uint32_t count, uint8_t* bytes) override {
        return disk_->read(first, count, bytes);
    }
    bool write(uint32_t first, uint32_t count, const uint8_t* bytes) override {
        return disk_->write(first, count, bytes);
    }
    bool sync() override { return disk_->sync(); }
    bool changed_by_another() override { return false; }

  private:
    std::unique_ptr<disks::sector_device> disk_;
};

const std::string a_bytes = random_bytes(3000, 20);
const std::string old_bytes = random_bytes(2500, 21);
// Several clusters on every kind: the lowest free ones, which the volume would take next.
const std::string other_bytes = random_bytes(9000, 22);
// A.TXT after the write that every case makes before the other program's copy.
const std::string written_a = "new" + a_bytes.substr(3);

class unseen_writer_test : public fat_volume_test {
  protected:
    // A fresh image with A.TXT and OLD.TXT, mounted on the disk whose clock is blind.
    void start() {
        image = std::make_unique<scratch_image>(GetParam());
        image->put("::/A.TXT", a_bytes);
        image->put("::/OLD.TXT", old_bytes);
        reserved_at_mount = image->reserved_bytes();
        size_at_mount = size_of_file(image->path());
        std::string reason;
        disks::disk_match opened = disks::open_disk(image->path(), disks::disk_access::as_allowed);
        ASSERT_EQ(opened.outcome, disks::layout_outcome::found) << opened.reason;
        opened.volume = {};
        auto disk = std::make_unique<clock_blind_disk>(std::move(opened.disk));
        disks::layout_match layout = disks::find_volume(*disk);
        ASSERT_EQ(layout.outcome, disks::layout_outcome::found) << layout.reason;
        volume = fat::volume::mount(
            std::move(disk), std::move(layout.volume), [] { return test_stamp; }, reason);
        ASSERT_NE(volume, nullptr) << reason;
    }

    std::unique_ptr<fat::file> open_a() {
        std::unique_ptr<fat::file> a;
        EXPECT_EQ(volume->open(dos_path_of("A.TXT"), read_write_mode, a), dos_ok);
        return a;
    }
    static dos_error write_bytes_at(fat::file& file, uint32_t at, const std::string& bytes) {
        file.seek(at);
        size_t done = 0;
        dos_error e =
            file.write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), done);
        return e == dos_ok && done != bytes.size() ? dos_general_failure : e;
    }
};

// What the volume does after the other program copied OTHER.TXT in: the call works on what the
// disk holds now, and the image then holds `expected` as `name` (nothing for a file removed).
// With `a_open`, A.TXT was opened and written before the copy.
struct change_case {
    const char* what;
    bool a_open;
    std::function<dos_error(fat::volume&, std::unique_ptr<fat::file>& a)> change;
    const char* name;
    std::string expected;
};

TEST_P(unseen_writer_test, a_change_after_another_program_s_copy_keeps_its_file) {
    const std::string fresh = random_bytes(5000, 23);
    const change_case cases[] = {
        {"a new file written", false,
         [&](fat::volume& v, std::unique_ptr<fat::file>&) {
             std::unique_ptr<fat::file> f;
             if (dos_error e = v.create(dos_path_of("NEW.TXT"), 0, f); e != dos_ok)
                 return e;
             if (dos_error e = write_bytes_at(*f, 0, fresh); e != dos_ok)
                 return e;
             return f->close();
         },
         "NEW.TXT", fresh},
        {"a file created over one that is there", false,
         [&](fat::volume& v, std::unique_ptr<fat::file>&) {
             std::unique_ptr<fat::file> f;
             if (dos_error e = v.create(dos_path_of("OLD.TXT"), 0, f); e != dos_ok)
                 return e;
             if (dos_error e = write_bytes_at(*f, 0, fresh); e != dos_ok)
                 return e;
             return f->close();
         },
         "OLD.TXT", fresh},
        {"a file removed", false,
         [](fat::volume& v, std::unique_ptr<fat::file>&) {
             return v.remove(dos_path_of("OLD.TXT"));
         },
         "OLD.TXT", ""},
        {"attributes set", false,
         [](fat::volume& v, std::unique_ptr<fat::file>&) {
             return v.set_attributes(dos_path_of("OLD.TXT"), 0x01);
         },
         "OLD.TXT", old_bytes},
        {"a file open before grows", true,
         [&](fat::volume&, std::unique_ptr<fat::file>& a) {
             if (dos_error e = write_bytes_at(*a, 3000, fresh); e != dos_ok)
                 return e;
             return a->close();
         },
         "A.TXT", written_a + fresh},
        {"a file open before is cut", true,
         [](fat::volume&, std::unique_ptr<fat::file>& a) {
             if (dos_error e = write_bytes_at(*a, 100, ""); e != dos_ok)
                 return e;
             return a->close();
         },
         "A.TXT", written_a.substr(0, 100)},
        {"a file written before is closed", true,
         [](fat::volume&, std::unique_ptr<fat::file>& a) { return a->close(); }, "A.TXT",
         written_a},
    };
    for (const change_case& c : cases) {
        SCOPED_TRACE(c.what);
        start();
        std::unique_ptr<fat::file> a;
        if (c.a_open) {
            a = open_a();
            ASSERT_NE(a, nullptr);
            ASSERT_EQ(write_bytes_at(*a, 0, "new"), dos_ok);
        }
        image->put("::/OTHER.TXT", other_bytes);
        EXPECT_EQ(c.change(*volume, a), dos_ok);
        a.reset();
        unmount();
        EXPECT_SAME_BYTES(image->contents("::/OTHER.TXT"), other_bytes) << "OTHER.TXT changed";
        if (c.expected.empty())
            EXPECT_NE(image->mtools("mdir", std::string("-b ::/") + c.name).status, 0);
        else
            EXPECT_SAME_BYTES(image->contents(std::string("::/") + c.name), c.expected)
                << c.name << " holds " << image->contents(std::string("::/") + c.name).size()
                << " bytes";
        expect_image_sound();
    }
}

// The other program removed A.TXT and gave its clusters to a file of its own: A.TXT's next
// write that reaches the FAT, and its close, fail with general failure, and that file stays.
TEST_P(unseen_writer_test, an_open_file_whose_clusters_another_program_took_fails) {
    start();
    std::unique_ptr<fat::file> a = open_a();
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(image->mtools("mdel", "::/A.TXT").status, 0);
    image->put("::/OTHER.TXT", other_bytes);
    EXPECT_EQ(write_bytes_at(*a, 3000, random_bytes(5000, 24)), dos_general_failure);
    EXPECT_EQ(a->close(), dos_general_failure);
    a.reset();
    unmount();
    EXPECT_SAME_BYTES(image->contents("::/OTHER.TXT"), other_bytes) << "OTHER.TXT changed";
    EXPECT_NE(image->mtools("mdir", "-b ::/A.TXT").status, 0);
    expect_image_sound();
}

INSTANTIATE_TEST_SUITE_P(kinds, unseen_writer_test, testing::ValuesIn(image_kinds),
                         [](const testing::TestParamInfo<image_kind>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
