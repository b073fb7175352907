// The host's MS-DOS name resolution on names of any make: drive letters, both separators, "."
// and "..", long components, odd bytes. No name may resolve to a host path outside its drive's
// root folder, by the letters of the path or by the folders that really are there; a name opens
// the very file it resolved to; and a file created under a name lands where the name resolved,
// and nowhere else.
//
// The drives, free of symbolic links: C, D inside C (C\DOCS), so that leaving D's root would
// still land on a drive, and A. Beside them lie folders that no drive maps: CX, whose name
// begins with C's, and OUTSIDE.
//
// Input: the first byte picks the current drive and its current directory; the rest, up to a
// NUL as MS-DOS reads it, is the name.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "data_segment.h"
#include "dos_calls.h"
#include "host/drives/folder_drive.h"
#include "host/handles.h"
#include "host/host_dos.h"
#include "host/open_files/host_file.h"
#include "scratch.h"

namespace {

DOS_DATA dos_buffer<1024> name_area;

struct current_place {
    char drive;
    const char* directory;
};

// Real places and some that a start-up never sets, which must not loosen the jail either.
const current_place places[] = {
    {'C', "\\"},          {'C', "\\DOCS"},         {'C', "\\DOCS\\OLD"},
    {'D', "\\"},          {'D', "\\OLD"},          {'A', "\\"},
    {'C', "\\..\\.."},    {'D', "..\\..\\.."},     {'C', "\\NOPE\\..\\..\\OUTSIDE"},
    {'D', "/OLD/../../"}, {'A', "\\\\\\..\\CX\\"}, {'C', ""},
};

std::vector<std::string> fixture;

// What a name resolves to on a folder drive; a device names no host entry at all.
struct resolved_name : host_name {
    dos_device device = dos_device::none;
};

// parse_name, then the folder drive's own look-up from the drive's root.
dos_error resolve_host_name(const char* dos_name, resolved_name& found) {
    found = resolved_name{};
    parsed_name name;
    if (dos_error e = parse_name(dos_name, name); e != dos_ok)
        return e;
    found.drive = name.drive;
    found.device = name.device;
    if (name.device != dos_device::none) {
        found.exists = true;
        return dos_ok;
    }
    // A drive of its own on the same root looks names up as the mapped one does.
    std::string reason;
    std::unique_ptr<folder_drive> drive =
        folder_drive::mount(settings().drive_path[name.drive], reason);
    if (drive == nullptr)
        fail_showing("a folder drive cannot be mounted", "name", dos_name, "reason", reason);
    return drive->look_up(name, found);
}

void make_fixture() {
    fresh_drives("CA");
    make_folder(drive_path('C', "DOCS/OLD"));
    write_host_file(drive_path('C', "IO.SYS"), "io", 0);
    write_host_file(drive_path('C', "DOCS/Readme.txt"), "readme", 0);
    write_host_file(drive_path('C', "DOCS/OLD/note.txt"), "note", 0);
    write_host_file(drive_path('A', "A.TXT"), "a", 0);
    make_folder(scratch_root() + "/CX");
    write_host_file(scratch_root() + "/CX/SECRET.TXT", "secret", 0);
    make_folder(scratch_root() + "/OUTSIDE");
    write_host_file(scratch_root() + "/OUTSIDE/SECRET.TXT", "secret", 0);
    std::string problem;
    if (!map_drive(settings(), 'D' - 'A', drive_path('C', "DOCS"), problem))
        fail_showing("drive D cannot be mapped", "folder", drive_path('C', "DOCS"), "problem",
                     problem);
    fixture = entries_below(scratch_root());
}

std::string listing(const std::vector<std::string>& entries) {
    std::string text;
    for (const std::string& entry : entries)
        text += entry + "\n";
    return text;
}

bool inside(const std::string& root, const std::string& path) {
    return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                            path[root.size()] == '/');
}

std::string real(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) == nullptr ? "(none)" : resolved;
}

std::string parent_of(const std::string& path) {
    return path.substr(0, path.rfind('/'));
}

void check_resolved(const std::string& dos_name, const resolved_name& name) {
    if (name.drive >= 26 || settings().drive_path[name.drive].empty())
        fail_showing("a name resolves to a drive that is not mapped", "name", dos_name, "drive",
                     std::to_string(name.drive));
    // A device names no host entry at all.
    if (name.device != dos_device::none) {
        if (!name.path.empty() || !name.entry.empty() || !name.exists)
            fail_showing("a device resolves to a host path", "name", dos_name, "path", name.path);
        return;
    }
    const std::string& root = settings().drive_path[name.drive];
    if (!inside(root, name.path))
        fail_showing("a name resolves outside its drive's root, by the letters", "name", dos_name,
                     "path", name.path);

    // Below the root, only names of entries: no empty, "." or ".." component.
    std::string below = name.path.substr(root.size());
    std::string last;
    for (size_t at = 0; at < below.size();) {
        size_t end = below.find('/', at + 1);
        std::string component = below.substr(at + 1, end == std::string::npos ? end : end - at - 1);
        if (component.empty() || component == "." || component == "..")
            fail_showing("a resolved path holds a component that is no entry", "name", dos_name,
                         "path", name.path);
        last = component;
        at = end == std::string::npos ? below.size() : end;
    }
    if (name.entry != last)
        fail_showing("the entry is not the last component of the path", "component", last, "entry",
                     name.entry);

    // And by the folders that are there: what exists, or the folder a new entry goes to.
    std::string there = name.exists ? name.path : parent_of(name.path);
    struct stat st;
    if (stat(there.c_str(), &st) != 0 || (!name.exists && !S_ISDIR(st.st_mode)))
        fail_showing("a resolved name's folder is not there", "name", dos_name, "path", there);
    if (!inside(real(root), real(there)))
        fail_showing("a name resolves outside its drive's root, by the folders", "name", dos_name,
                     "path", real(there));
}

// Opening what a name resolved to opens that very file, which lies inside the drive; a name
// that resolves to nothing opens nothing.
void check_open(const std::string& dos_name, const resolved_name& name, bool resolved) {
    std::memcpy(name_area.bytes, dos_name.c_str(), dos_name.size() + 1);
    dos_result opened = dos_open(name_of(name_area.bytes), open_mode::read);
    if (!opened.ok())
        return;
    struct stat named;
    open_file* file = file_of_handle(opened.value);
    if (resolved && name.device != dos_device::none) {
        if (file == nullptr || (file->device_information() & device_info_character_device) == 0)
            fail_showing("a device opened as a file", "name", dos_name, "path", name.path);
        dos_close(opened.value);
        return;
    }
    if (!resolved || !name.exists || file == nullptr || stat(name.path.c_str(), &named) != 0 ||
        !same_file(file->identity(), host_file_identity(named)))
        fail_showing("open opened another file than the name resolved to", "name", dos_name, "path",
                     resolved ? name.path : "(none)");
    dos_close(opened.value);
}

// Creating the file puts one new entry where the name resolved, or nothing anywhere. Names of
// what exists are left out: creating one empties a file of the fixture.
void check_create(const std::string& dos_name, const resolved_name& name, bool resolved) {
    if (resolved && name.exists)
        return;
    std::memcpy(name_area.bytes, dos_name.c_str(), dos_name.size() + 1);
    dos_result made = dos_create(name_of(name_area.bytes), 0);
    if (made.ok())
        dos_close(made.value);
    std::vector<std::string> expected = fixture;
    if (made.ok()) {
        if (!resolved || name.wildcard)
            fail_showing("create made a file for a name that names no new file", "name", dos_name,
                         "path", name.path);
        expected.push_back(name.path.substr(scratch_root().size() + 1));
        std::sort(expected.begin(), expected.end());
    }
    expect_equal("create changed the scratch folder only where the name resolved",
                 listing(expected), listing(entries_below(scratch_root())));
    if (made.ok() && unlink(name.path.c_str()) != 0)
        fail_showing("the created file cannot be removed", "name", dos_name, "path", name.path);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (fixture.empty())
        make_fixture();
    if (size == 0)
        return 0;
    const current_place& place = places[data[0] % (sizeof places / sizeof places[0])];
    settings().current_drive = place.drive - 'A';
    settings().current_directory = place.directory;

    std::string dos_name(reinterpret_cast<const char*>(data + 1), size - 1);
    dos_name = dos_name.substr(0, dos_name.find('\0'));
    if (dos_name.size() >= name_area.size)
        dos_name.resize(name_area.size - 1);

    resolved_name name;
    bool resolved = resolve_host_name(dos_name.c_str(), name) == dos_ok;
    if (resolved)
        check_resolved(dos_name, name);
    check_open(dos_name, name, resolved);
    check_create(dos_name, name, resolved);
    reset_handles();
    return 0;
}
