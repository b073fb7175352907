// Damage met after mounting fails that one call with general failure, changes nothing, and
// leaves the rest of the volume served. And a full disk takes what fits.
#include <functional>

#include "fat_fixture.h"
#include "same_bytes.h"

namespace {

// A.BIN in three clusters or more from cluster 2, then DIR holding B.TXT.
class fat_damage_test : public testing::TestWithParam<image_kind> {
  public:
    // Makes a fresh image at each call, so damage from one case can't reach the next. The checks
    // on the chain matter because the damage cases write to FAT entries 2 and 3 by number. The
    // archive bit of A.BIN is cleared last, so a call that set it would show when the image is
    // compared.
    void prepare() {
        image = std::make_unique<scratch_image>(GetParam());
        image->put("::/A.BIN", random_bytes(5000, 9));
        ASSERT_EQ(image->clusters("::/A.BIN").substr(0, 3), "<2-");
        ASSERT_EQ(image->mtools("mmd", "::/DIR").status, 0);
        image->put("::/DIR/B.TXT", "b");
        ASSERT_EQ(image->mtools("mattrib", "-a ::/A.BIN").status, 0);
        // Characters 3 and 4 of the mkfs options give the FAT width: "16" means 16 bits, anything
        // else is taken as 12.
        bits = GetParam().mkfs_options[3] == '1' && GetParam().mkfs_options[4] == '6' ? 16 : 12;
    }
    // The listing begins with '<', which substr skips; stoul then stops at the first character
    // that is no digit.
    uint32_t cluster_of_dir() const { return std::stoul(image->clusters("::/DIR").substr(1)); }
    // Sets a field of A.BIN's directory entry.
    void patch_entry(size_t field, const std::string& bytes) const {
        // Looks for the name as a directory entry stores it, 8 and 3 characters padded with
        // spaces, in the first 256 KiB of the volume. `field` counts from the start of the entry:
        // 26 is the low word of the first cluster, 28 the file size.
        std::string start = read_bytes(image->path(), image->volume_offset(), 256 * 1024);
        size_t at = start.find("A       BIN");
        ASSERT_NE(at, std::string::npos);
        image->patch(at + field, bytes);
    }

    std::unique_ptr<scratch_image> image;
    unsigned bits = 12;
};

// `open` and `remove` are the results expected for `path`. A `remove` of dos_ok makes the test
// leave out both the remove and the create, which would change the image that must stay the same.
struct damage_case {
    const char* name;
    std::function<void(fat_damage_test&)> damage;
    const char* path;
    dos_error open;
    dos_error remove;
};

// Lowest byte first: 0xFFF0 in 2 bytes gives F0 FF.
std::string little_endian(uint32_t value, int bytes) {
    std::string s;
    for (int i = 0; i < bytes; ++i)
        s += static_cast<char>(value >> (8 * i));
    return s;
}

// Entry 2 is the first link of A.BIN's chain, so a bad value there breaks it at once, while entry
// 3 set to 2 sends it round 2, 3, 2. Values that depend on the FAT width are chosen by `bits`. In
// size_past_the_chain the links themselves stay sound and only the size is too large.
const damage_case damage_cases[] = {
    {"next_cluster_past_the_volume",
     [](fat_damage_test& t) { t.image->set_fat_entry(2, t.bits == 12 ? 4000 : 65000, t.bits); },
     "A.BIN", dos_general_failure, dos_general_failure},
    {"loop", [](fat_damage_test& t) { t.image->set_fat_entry(3, 2, t.bits); }, "A.BIN",
     dos_general_failure, dos_general_failure},
    {"free_cluster_in_the_chain", [](fat_damage_test& t) { t.image->set_fat_entry(2, 0, t.bits); },
     "A.BIN", dos_general_failure, dos_general_failure},
    {"bad_cluster_in_the_chain",
     [](fat_damage_test& t) { t.image->set_fat_entry(2, t.bits == 12 ? 0xFF7 : 0xFFF7, t.bits); },
     "A.BIN", dos_general_failure, dos_general_failure},
    {"entry_points_outside",
     [](fat_damage_test& t) { t.patch_entry(26, little_endian(0xFFF0, 2)); }, "A.BIN",
     dos_general_failure, dos_general_failure},
    {"entry_points_at_cluster_1",
     [](fat_damage_test& t) { t.patch_entry(26, little_endian(1, 2)); }, "A.BIN",
     dos_general_failure, dos_general_failure},
    {"size_past_the_chain", [](fat_damage_test& t) { t.patch_entry(28, little_endian(900000, 4)); },
     "A.BIN", dos_general_failure, dos_ok},
    {"directory_loops",
     [](fat_damage_test& t) {
         // The folder's only link leads back to itself, so a search of it meets no end of chain.
         uint32_t dir = t.cluster_of_dir();
         t.image->set_fat_entry(dir, dir, t.bits);
     },
     "DIR/B.TXT", dos_general_failure, dos_general_failure},
};

TEST_P(fat_damage_test, damage_fails_the_call_and_changes_nothing) {
    for (const damage_case& c : damage_cases) {
        prepare();
        c.damage(*this);
        // Taken after the damage, so the comparison shows only what the calls changed.
        std::string before = read_bytes(image->path());
        std::string reason;
        auto volume = mount_image(image->path(), reason);
        ASSERT_NE(volume, nullptr) << c.name << ": " << reason;
        std::unique_ptr<fat::file> file;
        fat::dos_path path = dos_path_of(c.path);
        EXPECT_EQ(volume->open(path, 2, file), c.open) << c.name;
        if (c.remove != dos_ok) {
            EXPECT_EQ(volume->remove(path), c.remove) << c.name;
            EXPECT_EQ(volume->create(path, 0, file), dos_general_failure) << c.name;
        }
        fat::search state;
        found_file found;
        // Only directory_loops has a path starting with 'D'. The other cases damage A.BIN alone,
        // so DIR must still list.
        dos_error found_in_dir = volume->find_first(dos_path_of("DIR/*.*"), 0, state, found);
        EXPECT_EQ(found_in_dir, c.path[0] == 'D' ? dos_general_failure : dos_ok) << c.name;
        // Unmounted before the image is read, so anything written on unmounting is compared too.
        volume.reset();
        EXPECT_SAME_BYTES(read_bytes(image->path()), before) << c.name;
        // The rest of the volume is served.
        volume = mount_image(image->path(), reason);
        ASSERT_NE(volume, nullptr) << c.name << ": " << reason;
        ASSERT_EQ(volume->create(dos_path_of("NEW.TXT"), 0, file), dos_ok) << c.name;
        write_all(*file, "new");
        EXPECT_EQ(file->close(), dos_ok) << c.name;
    }
}

// Applies to each TEST_P of this fixture, including the one below.
INSTANTIATE_TEST_SUITE_P(kinds, fat_damage_test,
                         testing::Values(image_kinds[1], image_kinds[5], image_kinds[6]),
                         [](const testing::TestParamInfo<image_kind>& info) {
                             return std::string(info.param.name);
                         });

// Two files that share clusters: freeing them while the other file is open would let that
// file's next cluster be one it already holds, and its bytes be written over. Deleting,
// emptying by creation or cutting the first fails, and the image stays as it was.
TEST_P(fat_damage_test, clusters_shared_with_an_open_file_are_not_freed) {
    prepare();
    image->put("::/B.BIN", random_bytes(3000, 4));
    std::string a_chain = image->clusters("::/A.BIN");
    uint32_t a_first = std::stoul(a_chain.substr(1));
    std::string start = read_bytes(image->path(), image->volume_offset(), 256 * 1024);
    size_t b_entry = start.find("B       BIN");
    ASSERT_NE(b_entry, std::string::npos);
    // Offset 26 is the first cluster in the entry, so both names now lead to the same chain.
    image->patch(b_entry + 26, little_endian(a_first, 2)); // B.BIN starts in A.BIN's chain
    // The size is made that of A.BIN as well, so it fits the chain and B.BIN can be opened.
    image->patch(b_entry + 28, little_endian(5000, 4));
    std::string before = read_bytes(image->path());

    std::string reason;
    auto volume = mount_image(image->path(), reason);
    ASSERT_NE(volume, nullptr) << reason;
    std::unique_ptr<fat::file> b;
    // Must stay open through the calls below, as the refusal is tested against an open file.
    ASSERT_EQ(volume->open(dos_path_of("B.BIN"), 2, b), dos_ok);
    std::unique_ptr<fat::file> a;
    EXPECT_EQ(volume->remove(dos_path_of("A.BIN")), dos_general_failure);
    EXPECT_EQ(volume->create(dos_path_of("A.BIN"), 0, a), dos_general_failure);
    ASSERT_EQ(volume->open(dos_path_of("A.BIN"), 2, a), dos_ok);
    static const uint8_t nothing = 0;
    size_t done = 0;
    // A DOS write of zero bytes sets the file's length to the current position, here 0 straight
    // after opening.
    EXPECT_EQ(a->write(&nothing, 0, done), dos_general_failure); // would cut A.BIN at 0
    a.reset();
    b.reset();
    volume.reset();
    EXPECT_SAME_BYTES(read_bytes(image->path()), before);
}

TEST(fat_full_disk, a_write_takes_what_fits_and_the_image_stays_clean) {
    scratch_image image(image_kinds[0]);
    std::string reason;
    auto volume = mount_image(image.path(), reason);
    ASSERT_NE(volume, nullptr) << reason;
    // Counted before BIG.BIN exists; the data is 5000 bytes longer than this, so it can't all fit.
    size_t room = size_t{image.free_clusters()} * image.cluster_size();
    std::string data = random_bytes(room + 5000, 10);
    std::unique_ptr<fat::file> file;
    ASSERT_EQ(volume->create(dos_path_of("BIG.BIN"), 0, file), dos_ok);
    size_t done = 0;
    // A short first write makes the large one start at offset 1000 instead of at the start of the
    // file.
    ASSERT_EQ(file->write(reinterpret_cast<const uint8_t*>(data.data()), 1000, done), dos_ok);
    ASSERT_EQ(
        file->write(reinterpret_cast<const uint8_t*>(data.data()) + 1000, data.size() - 1000, done),
        dos_ok);
    // `done` counts the bytes of that call alone, so the 1000 written before are taken off. A
    // write cut short still returns dos_ok, and so does the next one, which finds no room and
    // takes 0 bytes.
    EXPECT_EQ(done, room - 1000);
    EXPECT_EQ(file->write(reinterpret_cast<const uint8_t*>("x"), 1, done), dos_ok);
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(file->close(), dos_ok);
    EXPECT_EQ(image.free_clusters(), 0u);
    std::unique_ptr<fat::file> another;
    // An empty file needs a directory entry but no cluster, so it can be created with none free.
    ASSERT_EQ(volume->create(dos_path_of("EMPTY.TXT"), 0, another), dos_ok);
    EXPECT_EQ(another->close(), dos_ok);
    volume.reset();
    EXPECT_EQ(image.fsck_report(), "");
    EXPECT_SAME_BYTES(image.contents("::/BIG.BIN"), data.substr(0, room));
    // Filling the disk must not lengthen the image file beyond its 160 KiB.
    EXPECT_EQ(size_of_file(image.path()), 160u * 1024);
}

} // namespace
