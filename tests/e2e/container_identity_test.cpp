// A container written back stays the user's file: the new file that takes its name has its
// mode, owner, group, extended attributes and ACL, as getfattr and getfacl read them, and one
// named through a symbolic link is replaced where it lies, the link kept. A container that a
// write-back could not replace whole (a second name, a folder that takes no new file or no
// name long enough, a sticky folder, an owner this user cannot give) is served write-protected
// from the start, with one line that says why, the file as it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "container_image.h"
#include "expect.h"
#include "fat_image.h"
#include "host_runner.h"
#include "image_drives.h"
#include "io_sys_image.h"
#include "rainbow_image.h"
#include "same_bytes.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t io_sys_length = 0x2400;
const image_kind rainbow_layout{"rainbow", 400, "-S 512 -s 1 -R 20 -f 2 -r 96 -F 12 -M 0xFA", 0};

// Users that the tests' own (root) runs the programs as: the container's owner, a member of
// its group, and the group.
constexpr int owner_uid = 52001;
constexpr int member_uid = 52002;
constexpr int shared_gid = 52010;

std::string tool_output(const std::string& command) {
    tool_result r = run_tool(command);
    if (r.status != 0)
        throw std::runtime_error(command + " failed: " + r.output);
    return r.output;
}

std::string quoted(const std::string& path) {
    return shell_quoted(path);
}

// A Rainbow diskette with an unpatched IO.SYS in an ImageDisk container at `path`.
void make_container(const std::string& path) {
    std::string raw = path + ".raw";
    make_rainbow_image(raw,
                       {{"IO.SYS", io_sys_image(io_sys_length, {unpatched_at(offset_211)}), 0x07}},
                       rx50_order::physical);
    write_bytes(path, container_of(read_bytes(raw), rx50_shape, container_kind::imd));
    std::remove(raw.c_str());
}

// IO.SYS as the container at `path` holds it, read by mtools from a raw copy.
std::string io_sys_in(const std::string& path) {
    std::string raw = raw_of(read_bytes(path), rx50_shape);
    scratch_image readable(rainbow_layout, readable_copy(raw, rx50_order::physical));
    return readable.contents("::/IO.SYS");
}

const std::string patched_io_sys = io_sys_image(io_sys_length, {patched_at(offset_211)});

// What makes the file the user's besides its bytes, as tools that are not ours show it: its
// mode, owner and group, every extended attribute (system.posix_acl_access among them) in hex,
// and its ACL as getfacl writes it.
std::string identity_of(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        throw std::runtime_error("cannot stat " + path);
    char head[64];
    std::snprintf(head, sizeof head, "mode %04o owner %u group %u links %u\n", st.st_mode & 07777,
                  st.st_uid, st.st_gid, static_cast<unsigned>(st.st_nlink));
    return head +
           tool_output("getfattr --absolute-names -h -d -m - -e hex " + quoted(path) + " 2>&1") +
           tool_output("getfacl --absolute-names -p " + quoted(path) + " 2>&1");
}

// What bootmender says before it opens IO.SYS for writing.
const std::string preparing =
    "\r\nThis program fixes a bug in \"raw\" console output on the DEC Rainbow 100.\r\n"
    "It is needed for all versions of Rainbow 100 MS-DOS distributed by DEC.\r\n"
    "It must be run from ALL disks from which MS-DOS is booted up.\r\n\r\n"
    "You are now running MS-DOS version 2.11\r\nPreparing to patch IO.SYS on drive A:\r\n";
const std::string fixed = preparing + "\r\n Fixed! \r\n";
// Its report of the open refused on a write-protected disk.
const std::string open_refused = "\r\n DOS error code:  5 Access denied\r\n"
                                 "  from function: 3D Open\r\n\r\n\\IO.SYS\r\n"
                                 "DOS error while opening IO.SYS.\r\n";

scenario bootmender_on(const std::string& path) {
    scenario s = on_image_as_drive_a("bootmender_on_a_container", "bootmender", path);
    s.version = "2.11";
    return s;
}

std::vector<std::string> as_user(int uid, int gid, const std::string& groups) {
    return {"/usr/bin/setpriv", "--reuid=" + std::to_string(uid), "--regid=" + std::to_string(gid),
            groups.empty() ? "--clear-groups" : "--groups=" + groups, "--"};
}

// The folder of the container and the container in it, as one case lays them out, in a scratch
// folder that every user may pass through.
struct layout {
    fs::path folder;
    std::string container;
};

// A container whose identity a write-back must keep: laid out and given it by root, patched by
// bootmender run as root, and then the very identity it had, on the new file that bootmender
// wrote.
struct kept_case {
    const char* name;
    std::function<void(const layout&)> give;
};

void PrintTo(const kept_case& c, std::ostream* os) {
    *os << c.name;
}

const kept_case kept_cases[] = {
    {"extended_attributes_owner_and_set_group_id",
     [](const layout& l) {
         std::string c = quoted(l.container);
         tool_output("setfattr -n user.DOSATTRIB -v '\"0x21\"' " + c);
         tool_output("setfattr -n user.comment -v 'side 1 of 2' " + c);
         tool_output("setfattr -n user.binary -v 0x00ff0a0d00 " + c);
         tool_output("setfattr -n trusted.origin -v archive " + c);
         tool_output("chown " + std::to_string(owner_uid) + ":" + std::to_string(shared_gid) + " " +
                     c);
         tool_output("chmod 2664 " + c);
     }},
    // A group that may only read, a named user and group that may write: the mode's group bits
    // are the mask's, which a new file without the ACL would give the owning group.
    {"access_acl",
     [](const layout& l) {
         tool_output("chmod 0640 " + quoted(l.container));
         tool_output("setfacl -m u:" + std::to_string(member_uid) +
                     ":rw-,g:" + std::to_string(shared_gid) + ":rw-,m::rw- " + quoted(l.container));
     }},
    // A folder whose default ACL a new file inherits, where the old file has none of its own.
    {"folder_default_acl_not_taken",
     [](const layout& l) {
         tool_output("setfacl -d -m u:" + std::to_string(member_uid) + ":rwx " +
                     quoted(l.folder.string()));
         tool_output("chmod 0600 " + quoted(l.container));
     }},
};

class container_identity_kept : public testing::TestWithParam<kept_case> {};

TEST_P(container_identity_kept, by_the_new_file_of_a_write_back) {
    scratch_folder scratch;
    layout l{scratch.path() / "disks", (scratch.path() / "disks" / "disk.imd").string()};
    fs::create_directory(l.folder);
    make_container(l.container);
    GetParam().give(l);
    std::string identity = identity_of(l.container);
    std::string before = read_bytes(l.container);

    scenario s = bootmender_on(l.container);
    s.expected_output = fixed;
    expect_outcome(s, run_on_host(s, scratch.path()));

    // Written back: a new file took the name (its inode may be the old one's again, freed by
    // then), so the bytes tell.
    EXPECT_FALSE(read_bytes(l.container) == before) << "not written back";
    EXPECT_SAME_BYTES(io_sys_in(l.container), patched_io_sys);
    EXPECT_EQ(identity_of(l.container), identity);
    EXPECT_EQ(std::distance(fs::directory_iterator(l.folder), fs::directory_iterator()), 1);
}

INSTANTIATE_TEST_SUITE_P(containers, container_identity_kept, testing::ValuesIn(kept_cases),
                         [](const testing::TestParamInfo<kept_case>& info) {
                             return std::string(info.param.name);
                         });

// The drive named through a symbolic link: the file it points to is replaced in its own
// folder, and the link stays a link with its text.
TEST(container_through_a_link, is_replaced_where_it_lies_and_the_link_kept) {
    scratch_folder scratch;
    fs::create_directory(scratch.path() / "disks");
    std::string target = (scratch.path() / "disks" / "disk.imd").string();
    make_container(target);
    std::string link = (scratch.path() / "disk.imd").string();
    ASSERT_EQ(symlink("disks/disk.imd", link.c_str()), 0);

    scenario s = bootmender_on(link);
    s.expected_output = fixed;
    expect_outcome(s, run_on_host(s, scratch.path()));

    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), "disks/disk.imd");
    EXPECT_SAME_BYTES(io_sys_in(target), patched_io_sys);
    EXPECT_EQ(
        std::distance(fs::directory_iterator(scratch.path() / "disks"), fs::directory_iterator()),
        1);
}

// A container that a write-back could not replace whole: served write-protected, so that
// bootmender's write is refused with error 5, and left as it was to its inode and identity.
struct protected_case {
    const char* name;
    // Lays out the folder and the container (made already) as the case needs them.
    std::function<void(const layout&)> arrange;
    std::vector<std::string> run_as;
    const char* line; // after "msdos: MSDOS_DRIVE_A=PATH: "
};

void PrintTo(const protected_case& c, std::ostream* os) {
    *os << c.name;
}

void chown_to(const fs::path& path, int uid, int gid) {
    if (chown(path.c_str(), static_cast<uid_t>(uid), static_cast<gid_t>(gid)) != 0)
        throw std::runtime_error("cannot chown " + path.string());
}

const protected_case protected_cases[] = {
    {"second_name",
     [](const layout& l) {
         ASSERT_EQ(link(l.container.c_str(), (l.folder / "copy.imd").c_str()), 0);
     },
     {},
     "the container has 2 names, so it is served write-protected"},
    // Another user's container that the group may write, in a folder the group may write too:
    // a member's new file would be the member's.
    {"group_writable_container_of_another_user",
     [](const layout& l) {
         chown_to(l.folder, owner_uid, shared_gid);
         fs::permissions(l.folder, fs::perms(0775));
         chown_to(l.container, owner_uid, shared_gid);
         fs::permissions(l.container, fs::perms(0664));
     },
     as_user(member_uid, member_uid, std::to_string(shared_gid)),
     "a new file beside the container cannot be given its owner and group (Operation not "
     "permitted), so it is served write-protected"},
    {"sticky_folder_of_another_user",
     [](const layout& l) {
         fs::permissions(l.folder, fs::perms(01777));
         chown_to(l.container, owner_uid, owner_uid);
         fs::permissions(l.container, fs::perms(0666));
     },
     as_user(member_uid, member_uid, ""),
     "the container's folder is sticky, and neither the container nor the folder is this "
     "user's, so it is served write-protected"},
    {"folder_that_takes_no_new_file",
     [](const layout& l) {
         fs::permissions(l.folder, fs::perms(0755));
         chown_to(l.container, member_uid, member_uid);
     },
     as_user(member_uid, member_uid, ""),
     "the container's folder takes no new file, so it is served write-protected"},
};

class container_write_protected : public testing::TestWithParam<protected_case> {};

void expect_served_write_protected(const layout& l, const std::vector<std::string>& run_as,
                                   const std::string& line, const fs::path& scratch) {
    std::string bytes = read_bytes(l.container);
    std::string identity = identity_of(l.container);
    struct stat before {};
    ASSERT_EQ(stat(l.container.c_str(), &before), 0);

    scenario s = bootmender_on(l.container);
    s.run_as = run_as;
    s.expected_output = preparing;
    s.expected_error = "msdos: MSDOS_DRIVE_A=" + l.container + ": " + line + "\n" + open_refused;
    s.expected_status = 255;
    expect_outcome(s, run_on_host(s, scratch));

    struct stat after {};
    ASSERT_EQ(stat(l.container.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_SAME_BYTES(read_bytes(l.container), bytes);
    EXPECT_EQ(identity_of(l.container), identity);
}

TEST_P(container_write_protected, from_the_start_with_its_line) {
    scratch_folder scratch;
    fs::permissions(scratch.path(), fs::perms(0755));
    layout l{scratch.path() / "disks", (scratch.path() / "disks" / "disk.imd").string()};
    fs::create_directory(l.folder);
    make_container(l.container);
    GetParam().arrange(l);
    expect_served_write_protected(l, GetParam().run_as, GetParam().line, scratch.path());
}

INSTANTIATE_TEST_SUITE_P(containers, container_write_protected, testing::ValuesIn(protected_cases),
                         [](const testing::TestParamInfo<protected_case>& info) {
                             return std::string(info.param.name);
                         });

// The new file's name is the container's with a dot before it and the process and an attempt
// after it: a container whose name leaves no room for those in the folder's longest name.
TEST(container_name_too_long, is_served_write_protected) {
    scratch_folder scratch;
    layout l{scratch.path(), (scratch.path() / (std::string(246, 'd') + ".imd")).string()};
    make_container(l.container);
    expect_served_write_protected(
        l, {},
        "the container's name is too long for the name of a new file beside it, so it is "
        "served write-protected",
        scratch.path());
}

} // namespace
