/*
 * Gives each test fresh folder drives and carries its strings into the data segment, where
 * requests can point at them. Setup makes the scratch folder, maps C and A onto it and resets the
 * machine; teardown drops the handles, then the drives, then the files. The request helpers share
 * two static buffers, one for names and one for data, so a name and a block of data can be in use
 * together, but a second of either kind overwrites the first.
 */
#include "host_fixture.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include "data_segment.h"
#include "host/handles.h"
#include "host/host_dos.h"
#include "host/machine.h"

namespace fs = std::filesystem;

namespace {

DOS_DATA dos_buffer<512> name_area;
DOS_DATA dos_buffer<8192> data_area;

// Read-only files and folders would keep a user who is not root from removing the scratch.
void make_writable(const fs::path& root) {
    std::error_code ignored;
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ignored);
    // A folder gets its permissions when it is visited, before the iterator steps down into it, so
    // closed folders can be walked too. Links are passed over because the change would reach their
    // targets, perhaps outside the scratch.
    for (auto it = fs::recursive_directory_iterator(root, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored))
        if (!it->is_symlink(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
}

} // namespace

void host_dos_test::SetUp() {
    // mkdtemp replaces the six X characters in place, so the string must be writable and holds the
    // real name afterwards.
    std::string pattern = (fs::temp_directory_path() / "host_dos_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    scratch_ = fs::canonical(pattern);
    make_folder("C");
    make_folder("A");
    host_settings& s = settings();
    s = host_settings{};
    std::string problem;
    ASSERT_TRUE(map_drive(s, 2, host("C").string(), problem)) << problem;
    ASSERT_TRUE(map_drive(s, 0, host("A").string(), problem)) << problem;
    s.current_drive = 2;
    s.current_directory = "\\";
    s.major_version = 5;
    s.minor_version = 0;
    machine().reset();
}

void host_dos_test::TearDown() {
    reset_handles();
    settings() = host_settings{}; // and with them the images mounted, and their locks
    make_writable(scratch_);
    std::error_code ignored;
    fs::remove_all(scratch_, ignored);
}

fs::path host_dos_test::make_file(const std::string& relative, const std::string& bytes) {
    fs::path p = host(relative);
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return p;
}

fs::path host_dos_test::make_folder(const std::string& relative) {
    fs::create_directories(host(relative));
    return host(relative);
}

void host_dos_test::mount_image(int letter, const std::string& path) {
    std::string problem;
    // SetUp has already mapped C and A to folders, so the old mapping is dropped before the image
    // takes the letter.
    settings().drives[letter].reset();
    ASSERT_TRUE(map_drive(settings(), letter, path, problem)) << problem;
}

// A refused mount is not a failure here: mounted() tells the test, which can skip itself, and the
// destructor then unmounts nothing.
scoped_mount::scoped_mount(const fs::path& folder, const char* type, const char* options)
    : folder_(folder), mounted_(mount(type, folder.c_str(), type, 0, options) == 0) {}

scoped_mount::~scoped_mount() {
    if (mounted_)
        umount2(folder_.c_str(), MNT_DETACH);
}

bool keeps_extended_attributes(const fs::path& p) {
    return setxattr(p.c_str(), "user.DOSATTRIB", "0x20", 4, 0) == 0 &&
           removexattr(p.c_str(), "user.DOSATTRIB") == 0;
}

near_span dos_name(const std::string& name) {
    // The size must be strictly less than 512, as the terminating zero is copied too.
    EXPECT_LT(name.size(), name_area.size);
    std::memcpy(name_area.bytes, name.c_str(), name.size() + 1);
    return name_of(name_area.bytes);
}

near_span dos_bytes(const std::string& bytes) {
    EXPECT_LE(bytes.size(), data_area.size);
    std::memcpy(data_area.bytes, bytes.data(), bytes.size());
    return span_of(data_area, 0, bytes.size());
}

// This is the same buffer that dos_bytes fills, so a read overwrites the data last placed for a
// write.
near_span dos_room(size_t count) {
    return span_of(data_area, 0, count);
}

std::string room_text(size_t count) {
    return std::string(data_area.bytes, count);
}

dos_registers dos_request(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx) {
    dos_registers r{};
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    r.ds = program_data_segment();
    r.es = r.ds;
    int21(r);
    return r;
}

uint16_t open_or_fail(const std::string& name, uint8_t mode) {
    // A refusal is recorded but the test runs on, because GoogleTest's fatal assertions cannot be
    // used in a function that returns a value.
    dos_result opened = dos_open(dos_name(name), mode);
    EXPECT_TRUE(opened.ok()) << name << ": error " << opened.error;
    return opened.value;
}

uint16_t create_or_fail(const std::string& name) {
    dos_result made = dos_create(dos_name(name), 0);
    EXPECT_TRUE(made.ok()) << name << ": error " << made.error;
    return made.value;
}

void write_or_fail(uint16_t handle, const std::string& bytes) {
    dos_result wrote = dos_write(handle, dos_bytes(bytes));
    ASSERT_TRUE(wrote.ok()) << "error " << wrote.error;
    // A full disk gives a short count without an error, so the count is checked as well.
    ASSERT_EQ(wrote.value, bytes.size());
}

std::string dos_read_rest(uint16_t handle) {
    std::string bytes;
    for (;;) {
        // Reading starts at the handle's current position and goes on in pieces of up to 8192
        // bytes until a count of 0 marks the end.
        dos_result got = dos_read(handle, dos_room(data_area.size));
        if (!got.ok()) {
            ADD_FAILURE() << "read gave error " << got.error;
            return bytes;
        }
        if (got.value == 0)
            return bytes;
        bytes += room_text(got.value);
    }
}

std::string host_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
