// What a folder drive serves as a file: regular files and folders, and nothing else the host
// may hold under a name.
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

#include "host/host_dos.h"
#include "host_fixture.h"

namespace fs = std::filesystem;

namespace {

class folder_drive_entries : public host_dos_test {};

// Each function that takes a name, with the name and what it gave.
std::vector<std::pair<const char*, dos_error>> answers_for(const char* name) {
    std::vector<std::pair<const char*, dos_error>> answers;
    auto opened = [](dos_result r) {
        if (r.ok())
            dos_close(r.value);
        return r.error;
    };
    answers.push_back({"open for reading", opened(dos_open(dos_name(name), open_mode::read))});
    answers.push_back({"open for writing", opened(dos_open(dos_name(name), open_mode::write))});
    answers.push_back({"create", opened(dos_create(dos_name(name), 0))});
    answers.push_back({"delete", dos_remove(dos_name(name)).error});
    answers.push_back({"get attributes", dos_get_attributes(dos_name(name)).error});
    answers.push_back({"set attributes", dos_set_attributes(dos_name(name), 0).error});
    answers.push_back({"find first", dos_find_first(dos_name(name), 0x16).error});
    return answers;
}

// Opening a FIFO would wait for a writer for ever, and opening a device acts on it: each
// function must refuse such an entry with 5 without opening it, and leave it there.
TEST_F(folder_drive_entries, fifos_sockets_and_devices_are_refused_and_never_opened) {
    ASSERT_EQ(mkfifo(host("C/FIFO").c_str(), 0666), 0);
    int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", host("C/SOCKET").c_str());
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    std::vector<const char*> names = {"FIFO", "socket"};
    // Only root may make a device node; /dev/null's is harmless to open.
    if (mknod(host("C/NULLDEV").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
        names.push_back("NULLDEV");
    fs::create_symlink("FIFO", host("C/TOFIFO"));
    names.push_back("TOFIFO");

    // In a process of its own, so that a wait for a writer ends the test rather than hangs it.
    EXPECT_EXIT(
        {
            alarm(10);
            int wrong = 0;
            for (const char* name : names)
                for (const auto& [function, error] : answers_for(name))
                    if (error != dos_access_denied) {
                        std::fprintf(stderr, "%s: %s gave %d\n", name, function, error);
                        ++wrong;
                    }
            std::_Exit(wrong);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_TRUE(fs::is_fifo(host("C/FIFO")));
    EXPECT_TRUE(fs::is_socket(host("C/SOCKET")));
    close(listener);
}

} // namespace

// The folders that one call walked serve the calls after it only while each is still what its
// name gives: between two readings of SUB\F.TXT the folder goes, or is replaced by another, by
// a link to another inside the drive, or by a link out of it, and the second reading finds
// what the folder is now.
TEST_F(folder_drive_entries, a_folder_walked_before_is_what_its_name_gives_now) {
    make_file("C/DOCS/SUB/F.TXT", "walked");
    make_file("C/OTHER/F.TXT", "other");
    make_file("OUTSIDE/F.TXT", "outside");
    struct change_case {
        const char* label;
        void (*change)(const fs::path& docs);
        dos_error error;
        const char* gives;
    };
    const change_case cases[] = {
        {"renamed away", [](const fs::path& docs) { fs::rename(docs / "SUB", docs / "GONE"); },
         dos_path_not_found, ""},
        {"replaced by another",
         [](const fs::path& docs) {
             fs::rename(docs / "SUB", docs / "GONE");
             fs::create_directory(docs / "SUB");
             std::FILE* f = std::fopen((docs / "SUB/F.TXT").c_str(), "w");
             std::fputs("new", f);
             std::fclose(f);
         },
         dos_ok, "new"},
        {"replaced by a link inside",
         [](const fs::path& docs) {
             fs::rename(docs / "SUB", docs / "GONE");
             fs::create_directory_symlink("../OTHER", docs / "SUB");
         },
         dos_ok, "other"},
        {"replaced by a link out",
         [](const fs::path& docs) {
             fs::rename(docs / "SUB", docs / "GONE");
             fs::create_directory_symlink("../../OUTSIDE", docs / "SUB");
         },
         dos_access_denied, ""},
        {"its parent replaced by a link out",
         [](const fs::path& docs) {
             fs::rename(docs, docs.parent_path() / "GONE");
             fs::create_directory_symlink("../OUTSIDE", docs);
         },
         dos_access_denied, ""},
    };
    for (const change_case& c : cases) {
        SCOPED_TRACE(c.label);
        uint16_t before = open_or_fail("\\DOCS\\SUB\\F.TXT", open_mode::read);
        EXPECT_EQ(dos_read_rest(before), "walked");
        EXPECT_TRUE(dos_close(before).ok());
        c.change(host("C/DOCS"));
        dos_result after = dos_open(dos_name("\\DOCS\\SUB\\F.TXT"), open_mode::read);
        EXPECT_EQ(after.error, c.error);
        if (after.ok()) {
            EXPECT_EQ(dos_read_rest(after.value), c.gives);
            dos_close(after.value);
        }
        // The drive laid out again for the next case.
        fs::remove_all(host("C/DOCS"));
        fs::remove_all(host("C/GONE"));
        make_file("C/DOCS/SUB/F.TXT", "walked");
    }
}

// More folders than are kept, walked twice over: each still gives its own file.
TEST_F(folder_drive_entries, more_folders_than_are_kept_are_each_walked_right) {
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 80; ++i) {
            std::string folder = "D" + std::to_string(i);
            if (round == 0)
                make_file("C/" + folder + "/IN/F.TXT", folder);
            SCOPED_TRACE(folder);
            uint16_t h = open_or_fail("\\" + folder + "\\IN\\F.TXT", open_mode::read);
            EXPECT_EQ(dos_read_rest(h), folder);
            EXPECT_TRUE(dos_close(h).ok());
        }
    }
}
