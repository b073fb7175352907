// What the services answer for a name, the same on both kinds of drive: each refusal and each
// error code, on drive C as a host folder and as a 360 KB diskette image made with mkfs.fat and
// filled with mtools. Both hold FILE.TXT, the read-only RO.TXT, IO.SYS (read-only, hidden and
// system) and the folder DIR with A.TXT in it; no row changes a byte of them.
#include <cstring>
#include <filesystem>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <tuple>

#include "container_image.h"
#include "data_segment.h"
#include "fat_image.h"
#include "host/handles.h"
#include "host/host_dos.h"
#include "host_fixture.h"
#include "same_bytes.h"

namespace fs = std::filesystem;

namespace {

// Find-first's record is 43 bytes: the attribute byte is at 15h and the name at 1Eh, which leaves
// 43 - 30 = 13 bytes, enough for 8 characters, a point, 3 more and the ending zero.
DOS_DATA dos_buffer<43> transfer_area;

enum class kind { folder, image };

void PrintTo(kind k, std::ostream* os) {
    *os << (k == kind::folder ? "folder" : "image");
}

// The service a row calls; ask() turns each value into one call and its result into an answer that
// the tests can compare.
enum class operation {
    open,
    create,
    create_new,
    remove,
    get_attributes,
    set_attributes,
    find_first
};

// One call and what it has to give. The label becomes part of the gtest name, so it holds only
// letters, digits and underscores, and no two rows of a table share one.
struct contract_case {
    const char* label;
    operation op;
    const char* dos_name;
    uint16_t argument; // the open mode, the attributes to set, or find-first's mask
    // The fields below are compared only when both this and the answer's error are dos_ok, so a
    // row that expects a refusal leaves them out.
    dos_error error;
    // When the call succeeds: the attribute byte that 4300h gives or find-first finds, and the
    // bytes an opening reads or the name find-first finds.
    uint8_t attributes = 0;
    // Stays empty for a device that opens, since reading NUL gives no bytes.
    const char* gives = "";
    // Opened to read just before the call and still open while it runs; null where the row needs
    // no such handle.
    const char* held = nullptr; // a file that a handle holds while the call is made
};

void PrintTo(const contract_case& c, std::ostream* os) {
    *os << c.label;
}

// In rows that expect an error this mask rules out that an entry was passed over merely because it
// is hidden, system or a folder.
constexpr uint16_t any_entry = attribute::hidden | attribute::system | attribute::directory;

// FILE.TXT through "DIR\..\" 16 times, 124 bytes fully qualified, and 17 times, 131.
std::string through_dir(int times) {
    // The lengths count the ending zero: "C:\" is 3, each "DIR\..\" 7 and "FILE.TXT" 8, so 16
    // times gives 3 + 112 + 8 + 1 = 124 and 17 times gives 131. Both names lead to the same file,
    // so only their length can make the answers differ.
    std::string name = "C:\\";
    for (int i = 0; i < times; ++i)
        name += "DIR\\..\\";
    return name + "FILE.TXT";
}
// The table below keeps the pointers that c_str() gives, so these strings have to be defined
// before it, live as long as it does and never change.
const std::string qualified_in_124 = through_dir(16);
const std::string qualified_in_131 = through_dir(17);

// Each row runs on both kinds of drive and has to get the same answer there. Fields left out at
// the end of a row take their defaults: attributes 0, nothing given, no file held. A row added
// here must leave the drive's bytes as they are, because the test compares them before and after.
const contract_case contract_cases[] = {
    // Names as MS-DOS resolves them.
    {"open_by_full_name", operation::open, "C:\\FILE.TXT", open_mode::read, dos_ok, 0, "file"},
    {"open_in_lower_case_with_slashes", operation::open, "c:/dir/../file.txt", open_mode::read,
     dos_ok, 0, "file"},
    {"open_cut_to_8_3", operation::open, "\\FILE.TXTXX", open_mode::read, dos_ok, 0, "file"},
    {"open_with_a_trailing_point", operation::open, "FILE.TXT.", open_mode::read, dos_ok, 0,
     "file"},
    {"open_missing_file", operation::open, "\\NOPE.TXT", open_mode::read, dos_file_not_found},
    {"open_without_the_extension", operation::open, "\\DIR\\.\\..\\FILE", open_mode::read,
     dos_file_not_found},
    {"open_in_missing_folder", operation::open, "\\NOPE\\FILE.TXT", open_mode::read,
     dos_path_not_found},
    {"open_above_the_root", operation::open, "..\\FILE.TXT", open_mode::read, dos_path_not_found},
    {"open_file_as_folder", operation::open, "FILE.TXT\\X", open_mode::read, dos_path_not_found},
    {"open_on_unmapped_drive", operation::open, "Q:\\FILE.TXT", open_mode::read,
     dos_path_not_found},
    {"open_folder", operation::open, "\\DIR", open_mode::read, dos_access_denied},
    {"open_wildcard", operation::open, "\\*.TXT", open_mode::read, dos_file_not_found},
    {"open_wildcard_in_missing_folder", operation::open, "NOPE\\F*.TXT", open_mode::read,
     dos_path_not_found},
    {"open_device_in_a_folder", operation::open, "\\DIR\\NUL.TXT", open_mode::read_write, dos_ok},
    {"open_device_with_its_colon", operation::open, "NUL:", open_mode::read_write, dos_ok},
    {"open_device_with_trailing_spaces", operation::open, "\\DIR\\NUL   ", open_mode::read, dos_ok},
    {"open_with_spaces_before_the_extension", operation::open, "FILE   .TXT ", open_mode::read,
     dos_ok, 0, "file"},
    {"open_a_file_with_a_colon", operation::open, "FILE.TXT:", open_mode::read, dos_path_not_found},
    {"open_with_a_plus_which_names_may_hold", operation::open, "\\A+B.TXT", open_mode::read,
     dos_file_not_found},
    {"open_with_a_forbidden_character", operation::open, "\\FILE;1.TXT", open_mode::read,
     dos_path_not_found},
    {"open_in_a_folder_with_a_forbidden_character", operation::open, "\\D[R]\\A.TXT",
     open_mode::read, dos_path_not_found},
    {"open_qualified_in_124_bytes", operation::open, qualified_in_124.c_str(), open_mode::read,
     dos_ok, 0, "file"},
    {"open_qualified_in_131_bytes", operation::open, qualified_in_131.c_str(), open_mode::read,
     dos_path_not_found},
    // Read-only is enforced by the host's MS-DOS itself, which the tests run as root.
    {"open_read_only_to_read", operation::open, "\\RO.TXT", open_mode::read, dos_ok, 0, "kept"},
    {"open_read_only_to_write", operation::open, "\\RO.TXT", open_mode::write, dos_access_denied},
    {"open_read_only_to_read_write", operation::open, "\\RO.TXT", open_mode::read_write,
     dos_access_denied},
    {"create_over_read_only", operation::create, "\\RO.TXT", 0, dos_access_denied},
    {"create_over_folder", operation::create, "\\DIR", 0, dos_access_denied},
    {"create_in_missing_folder", operation::create, "\\NOPE\\NEW.TXT", 0, dos_path_not_found},
    {"create_wildcard", operation::create, "\\*.TXT", 0, dos_path_not_found},
    {"create_device_name", operation::create, "\\AUX", 0, dos_access_denied},
    {"create_device_with_its_colon", operation::create, "\\DIR\\NUL:", 0, dos_ok},
    {"create_device_with_trailing_spaces", operation::create, "NUL  ", 0, dos_ok},
    {"create_reserved_name_with_its_colon", operation::create, "LPT1:", 0, dos_access_denied},
    {"create_clock_device", operation::create, "\\CLOCK$", 0, dos_access_denied},
    {"create_config_device", operation::create, "CONFIG$.TXT", 0, dos_access_denied},
    {"create_with_a_quote", operation::create, "A\"B.TXT", 0, dos_path_not_found},
    {"create_with_a_comma", operation::create, "A,B.TXT", 0, dos_path_not_found},
    {"create_with_a_semicolon", operation::create, "A;B.TXT", 0, dos_path_not_found},
    {"create_with_an_equals_sign", operation::create, "A=B.TXT", 0, dos_path_not_found},
    {"create_with_brackets", operation::create, "A[B].TXT", 0, dos_path_not_found},
    {"create_with_a_bar", operation::create, "A|B.TXT", 0, dos_path_not_found},
    {"create_with_angle_brackets", operation::create, "\\DIR\\<A>.TXT", 0, dos_path_not_found},
    {"create_with_a_colon_inside", operation::create, "AB:C.TXT", 0, dos_path_not_found},
    {"create_with_a_colon_behind", operation::create, "NEW.TXT:", 0, dos_path_not_found},
    {"create_qualified_in_131_bytes", operation::create, qualified_in_131.c_str(), 0,
     dos_path_not_found},
    // A new file only: a taken name, whatever the entry, is left as it is.
    {"create_new_over_a_file", operation::create_new, "\\file.txt", 0, dos_file_exists},
    {"create_new_over_read_only", operation::create_new, "\\RO.TXT", 0, dos_file_exists},
    {"create_new_over_folder", operation::create_new, "\\DIR", 0, dos_file_exists},
    {"create_new_over_a_file_a_handle_holds", operation::create_new, "\\FILE.TXT", 0,
     dos_file_exists, 0, "", "FILE.TXT"},
    {"create_new_in_missing_folder", operation::create_new, "\\NOPE\\NEW.TXT", 0,
     dos_path_not_found},
    {"create_new_wildcard", operation::create_new, "\\NEW?.TXT", 0, dos_path_not_found},
    {"create_new_with_a_forbidden_character", operation::create_new, "A|B.TXT", 0,
     dos_path_not_found},
    {"create_new_device", operation::create_new, "\\DIR\\NUL", 0, dos_ok},
    {"remove_read_only", operation::remove, "\\RO.TXT", 0, dos_access_denied},
    {"remove_folder", operation::remove, "\\DIR", 0, dos_access_denied},
    {"remove_missing_file", operation::remove, "\\NOPE.TXT", 0, dos_file_not_found},
    {"remove_in_missing_folder", operation::remove, "\\NOPE\\FILE.TXT", 0, dos_path_not_found},
    {"remove_wildcard", operation::remove, "\\*.TXT", 0, dos_file_not_found},
    {"remove_device", operation::remove, "NUL", 0, dos_access_denied},
    {"remove_qualified_in_131_bytes", operation::remove, qualified_in_131.c_str(), 0,
     dos_path_not_found},
    // MS-DOS's sharing rule, by the file whatever its name: a file that a handle holds is
    // neither emptied nor deleted.
    {"create_over_a_file_a_handle_holds", operation::create, "\\file.txt", 0, dos_access_denied, 0,
     "", "FILE.TXT"},
    {"remove_a_file_a_handle_holds", operation::remove, "DIR\\..\\FILE.TXT.", 0, dos_access_denied,
     0, "", "FILE.TXT"},
    {"open_a_file_a_handle_holds", operation::open, "\\FILE.TXT", open_mode::read_write, dos_ok, 0,
     "file", "FILE.TXT"},
    {"attributes_of_a_file", operation::get_attributes, "\\FILE.TXT", 0, dos_ok, 0x20},
    {"attributes_of_read_only", operation::get_attributes, "\\RO.TXT", 0, dos_ok, 0x21},
    {"attributes_of_hidden_system", operation::get_attributes, "\\IO.SYS", 0, dos_ok, 0x27},
    {"attributes_of_a_folder", operation::get_attributes, "\\DIR", 0, dos_ok, 0x10},
    {"attributes_of_missing_file", operation::get_attributes, "\\NOPE.TXT", 0, dos_file_not_found},
    {"attributes_in_missing_folder", operation::get_attributes, "\\NOPE\\X", 0, dos_path_not_found},
    {"attributes_of_a_device", operation::get_attributes, "CON", 0, dos_access_denied},
    {"set_attributes_of_missing_file", operation::set_attributes, "\\NOPE.TXT", 0x01,
     dos_file_not_found},
    {"set_attributes_in_missing_folder", operation::set_attributes, "\\NOPE\\X", 0,
     dos_path_not_found},
    {"set_the_directory_bit", operation::set_attributes, "\\FILE.TXT", 0x10, dos_access_denied},
    {"set_the_volume_bit", operation::set_attributes, "\\FILE.TXT", 0x08, dos_access_denied},
    {"set_attributes_of_a_device", operation::set_attributes, "NUL", 0, dos_access_denied},
    // Find-first by a whole name: hidden, system and folder entries only when asked for.
    {"find_plain_file", operation::find_first, "file.txt", 0, dos_ok, 0x20, "FILE.TXT"},
    {"find_hidden_system_without_their_bits", operation::find_first, "\\IO.SYS", 0,
     dos_file_not_found},
    {"find_hidden_system_with_one_bit", operation::find_first, "\\IO.SYS", attribute::hidden,
     dos_file_not_found},
    {"find_hidden_system_with_both", operation::find_first, "\\IO.SYS",
     attribute::hidden | attribute::system, dos_ok, 0x27, "IO.SYS"},
    {"find_folder_without_its_bit", operation::find_first, "\\DIR", 0, dos_file_not_found},
    {"find_folder_with_its_bit", operation::find_first, "\\DIR", attribute::directory, dos_ok, 0x10,
     "DIR"},
    {"find_in_a_folder", operation::find_first, "c:\\dir\\a.txt", 0, dos_ok, 0x20, "A.TXT"},
    {"find_missing_file", operation::find_first, "\\NOPE.TXT", any_entry, dos_file_not_found},
    {"find_in_missing_folder", operation::find_first, "\\NOPE\\X.TXT", any_entry,
     dos_path_not_found},
    // By wildcard, the first match (host_wildcard_find_test.cpp has the rest of the search).
    {"find_wildcard", operation::find_first, "\\*.TXT", any_entry, dos_ok, 0x20, "FILE.TXT"},
    {"find_wildcard_matching_nothing", operation::find_first, "\\*.EXE", any_entry,
     dos_no_more_files},
    {"find_wildcard_in_missing_folder", operation::find_first, "NOPE\\*.TXT", any_entry,
     dos_path_not_found},
    {"find_root", operation::find_first, "C:\\", any_entry, dos_file_not_found},
    {"find_device", operation::find_first, "NUL", any_entry, dos_access_denied},
    {"find_with_a_forbidden_character", operation::find_first, "\\A=B", any_entry,
     dos_path_not_found},
    {"find_qualified_in_131_bytes", operation::find_first, qualified_in_131.c_str(), any_entry,
     dos_path_not_found},
    {"attributes_qualified_in_131_bytes", operation::get_attributes, qualified_in_131.c_str(), 0,
     dos_path_not_found},
};

// The call's error, and what it gave when it succeeded.
struct answer {
    // The service's own code, dos_ok included; when it is an error the other two fields keep their
    // defaults.
    dos_error error;
    // Filled by get_attributes and find_first only. An opening leaves it 0, and so do the rows
    // that expect one to succeed.
    uint8_t attributes = 0;
    std::string gives = "";
};

// Makes the one call that the row names, with its argument read as that call needs it. A handle
// that the call gives is closed again before the return, so the only handle left open is one the
// test itself holds. The row's expected values are not looked at here; comparing is left to the
// tests.
answer ask(const contract_case& c) {
    switch (c.op) {
    case operation::open: {
        // The same field serves as a 16-bit attribute word or mask elsewhere, but an open mode is
        // a single byte.
        dos_result opened = dos_open(dos_name(c.dos_name), static_cast<uint8_t>(c.argument));
        if (!opened.ok())
            return {opened.error};
        // The handle is new and stands at the start of the file, so the rest is the whole file.
        answer a{dos_ok, 0, dos_read_rest(opened.value)};
        // An EXPECT rather than an ASSERT, because gtest's ASSERT macros return without a value
        // and this function has to return an answer.
        EXPECT_TRUE(dos_close(opened.value).ok());
        return a;
    }
    case operation::create: {
        dos_result made = dos_create(dos_name(c.dos_name), c.argument);
        // A handle exists only if the call succeeded. Left open, it would go on holding the file
        // for the rest of the test.
        if (made.ok())
            dos_close(made.value);
        return {made.error};
    }
    case operation::create_new: {
        dos_result made = dos_create_new(dos_name(c.dos_name), c.argument);
        // As for a create, the handle is given up at once, since the row is about the error code
        // and not about the new file.
        if (made.ok())
            dos_close(made.value);
        return {made.error};
    }
    case operation::remove:
        return {dos_remove(dos_name(c.dos_name)).error};
    case operation::get_attributes: {
        dos_result got = dos_get_attributes(dos_name(c.dos_name));
        // The value is read as attributes only when the call succeeded; after an error 0 stands in
        // its place. The cast keeps the low byte, which is where the attribute bits lie.
        return {got.error, static_cast<uint8_t>(got.ok() ? got.value : 0)};
    }
    case operation::set_attributes:
        return {dos_set_attributes(dos_name(c.dos_name), c.argument).error};
    case operation::find_first: {
        // Find-first takes no buffer as an argument: it writes its record to the current transfer
        // address, which therefore has to be set before the call.
        dos_set_transfer_address(span_of(transfer_area));
        // Filled with 55h so that a record left by an earlier search, or a field the service did
        // not write, cannot pass for an answer: an attribute byte never written would read 55h and
        // not 20h.
        std::memset(transfer_area.bytes, 0x55, transfer_area.size);
        dos_result found = dos_find_first(dos_name(c.dos_name), c.argument);
        if (!found.ok())
            return {found.error};
        // The name is taken up to its zero but at most to the end of the record, so a name without
        // a zero still cannot be read past the 43 bytes.
        return {dos_ok, static_cast<uint8_t>(transfer_area.bytes[0x15]),
                std::string(transfer_area.bytes + 0x1E,
                            strnlen(transfer_area.bytes + 0x1E, transfer_area.size - 0x1E))};
    }
    }
    // Each operation returns from the switch; this line serves only a value outside the
    // enumeration, and gives the compiler a return on every path.
    return {dos_invalid_function};
}

using contract_param = std::tuple<kind, contract_case>;

// Drive C laid out as the tables above expect it, as a folder or as an image, and
// write-protected when asked, as MSDOS_READ_ONLY makes it.
class drive_contract_layout : public host_dos_test {
  protected:
    // The drive is always filled while it can be written. Write protection comes afterwards, by
    // mapping the same folder or image again, so both variants hold the same files and differ only
    // in the mapping.
    void lay_out(kind k, bool write_protected) {
        if (k == kind::folder)
            lay_out_folder();
        else
            lay_out_image();
        // GTEST_SKIP in lay_out_folder returns from that function alone, so the skip has to be
        // looked for here before going on.
        if (!write_protected || IsSkipped())
            return;
        std::string problem;
        // Slot 2 is drive C, counting from A as 0. The mapping that is there is dropped before the
        // protected one takes its place.
        settings().drives[2].reset();
        // An image_ that is set means the image was laid out, otherwise the drive is the host
        // folder. The last argument asks for write protection, and the problem text goes into the
        // failure message.
        ASSERT_TRUE(map_drive(
            settings(), 2, image_ != nullptr ? image_->path() : host("C").string(), problem, true))
            << problem;
    }

    // FILE.TXT and A.TXT get no stored attribute byte, and the tables still expect 20h of them, so
    // these two rows also cover a host file that carries no attribute of its own.
    void lay_out_folder() {
        fs::path file = make_file("C/FILE.TXT", "file");
        // Without user extended attributes the bytes set below could not be kept, so the folder
        // cases are skipped there instead of failing. The first file made serves as the probe.
        if (!keeps_extended_attributes(file))
            GTEST_SKIP() << "the scratch folder's file system keeps no user extended attributes";
        // The byte is stored as text. 21h is read-only 01h with archive 20h, and the next line's
        // 27h adds hidden 02h and system 04h.
        set_attributes(make_file("C/RO.TXT", "kept"), "0x21");
        set_attributes(make_file("C/IO.SYS", "io"), "0x27");
        make_file("C/DIR/A.TXT", "a in dir");
    }

    // As MS-DOS leaves a read-only file: the byte in the extended attribute and no write
    // permission.
    static void set_attributes(const fs::path& p, const char* text) {
        // The attribute has to be written before the permissions change: on Linux a user attribute
        // needs write permission on the file, which mode 0444 takes away from users other than
        // root. The length leaves out the ending zero, so only the text itself is stored.
        ASSERT_EQ(setxattr(p.c_str(), "user.DOSATTRIB", text, std::strlen(text), 0), 0);
        chmod(p.c_str(), 0444);
    }

    // Builds with mtools the same tree that lay_out_folder makes, with the same contents, so one
    // table can serve both kinds. A file added to one of the two has to be added to the other.
    void lay_out_image() {
        image_ = std::make_unique<scratch_image>(image_kinds[1]);
        // The folder has to exist before A.TXT can be copied into it further down.
        image_->mtools("mmd", "::/DIR");
        image_->put("::/FILE.TXT", "file");
        image_->put("::/RO.TXT", "kept");
        image_->put("::/IO.SYS", "io");
        image_->put("::/DIR/A.TXT", "a in dir");
        // The plus signs add bits to those the copied file already has. The tables expect the
        // archive bit among them: 21h here and 27h for IO.SYS.
        image_->mtools("mattrib", "+r ::/RO.TXT");
        image_->mtools("mattrib", "+r +h +s ::/IO.SYS");
        // The drive is mapped last, when mtools has made its final change to the image file.
        mount_image(2, image_->path());
    }

    // Every byte the drive keeps: the image file, or each host entry's name, bytes, stored
    // attributes and permissions.
    std::string drive_state() const {
        // The whole file is compared, so a change in the allocation table or in a directory
        // entry's date counts as much as one in a file's contents.
        if (image_ != nullptr)
            return read_bytes(image_->path());
        // Host entries are joined into one text, a line for each. Their times are not part of it,
        // so a changed time alone does not count as a change on a folder drive.
        std::string state;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(host("C"))) {
            // The buffer starts as zeros and at most 15 bytes are read into it, so the text always
            // ends; an entry without the attribute adds an empty string.
            char stored[16] = {};
            getxattr(e.path().c_str(), "user.DOSATTRIB", stored, sizeof stored - 1);
            struct stat st {};
            stat(e.path().c_str(), &st);
            // The mode holds the entry's type as well as its permissions, so a file replaced by a
            // folder of the same name would show. A folder has no bytes to read and adds none.
            state += e.path().string() + " " + stored + " " + std::to_string(st.st_mode) + " " +
                     (e.is_directory() ? "" : host_bytes(e.path())) + "\n";
        }
        return state;
    }

    // Null for a folder drive, which is how lay_out and drive_state tell the two kinds apart. It
    // owns the scratch image for as long as the test runs.
    std::unique_ptr<scratch_image> image_;
};

// Lays out a writable drive for each row; write protection is left to the two fixtures further
// down that take it as a parameter.
class drive_contract : public drive_contract_layout,
                       public testing::WithParamInterface<contract_param> {
  protected:
    void SetUp() override {
        // This override replaces the base fixture's set-up, so that one is called by name, and
        // first, because the layout builds on its folders and settings.
        host_dos_test::SetUp();
        lay_out(std::get<kind>(GetParam()), false);
    }
};

// Takes the drive's state, opens the held file if there is one, makes the call and compares the
// state again. That works for the rows that succeed too: the creates among them name NUL, and no
// row expects a removal or a change of attributes to succeed.
TEST_P(drive_contract, gives_the_answer_of_ms_dos_and_changes_nothing) {
    const contract_case& c = std::get<contract_case>(GetParam());
    std::string before = drive_state();
    if (c.held != nullptr)
        open_or_fail(c.held, open_mode::read);
    answer got = ask(c);
    EXPECT_EQ(got.error, c.error);
    // After a wrong error the other fields mean nothing, so they are left alone and the row fails
    // once, on the error.
    if (got.error == dos_ok && c.error == dos_ok) {
        EXPECT_EQ(got.attributes, c.attributes);
        EXPECT_EQ(got.gives, c.gives);
    }
    // The second state is taken only after this, so a change made while handles are let go would
    // be caught as well.
    reset_handles();
    EXPECT_SAME_BYTES(drive_state(), before) << "the drive changed";
}

// The kind goes in front because each row runs twice and gtest wants unique names:
// folder_open_wildcard and image_open_wildcard.
std::string contract_label(const testing::TestParamInfo<contract_param>& info) {
    return std::string(std::get<kind>(info.param) == kind::folder ? "folder_" : "image_") +
           std::get<contract_case>(info.param).label;
}

// Combine pairs both kinds with each row, so a new row is tested on both without further code.
INSTANTIATE_TEST_SUITE_P(host, drive_contract,
                         testing::Combine(testing::Values(kind::folder, kind::image),
                                          testing::ValuesIn(contract_cases)),
                         contract_label);

// Function 5Bh makes a file once: the second time the name is taken and the file keeps what
// was written; before version 3.0 there is no such function. A drive write-protected refuses
// as it refuses a create.
class create_new_file : public drive_contract_layout,
                        public testing::WithParamInterface<std::tuple<kind, bool>> {
  protected:
    void SetUp() override {
        host_dos_test::SetUp();
        // The second parameter asks for write protection, so the test runs four times: two kinds,
        // each writable and protected.
        lay_out(std::get<kind>(GetParam()), std::get<bool>(GetParam()));
    }
};

// The steps build on one another: the file is made, written and closed, then its bytes are the
// measure for two refused calls, and at the end they are read back by name.
TEST_P(create_new_file, makes_a_file_once_and_never_over_one) {
    bool write_protected = std::get<bool>(GetParam());
    // Made in lower case and asked for in upper case from here on, so the second create also shows
    // that both spellings are one name.
    dos_result made = dos_create_new(dos_name("\\DIR\\found000.txt"), 0);
    if (write_protected) {
        EXPECT_EQ(made.error, dos_access_denied);
        // No file was made on the protected drive, so the steps below have nothing to work on.
        return;
    }
    // The handle is needed by the next lines, so a failure here has to end the test.
    ASSERT_TRUE(made.ok()) << made.error;
    write_or_fail(made.value, "found");
    EXPECT_TRUE(dos_close(made.value).ok());
    // The file was made with attributes 0, and the archive bit is still expected, alone.
    EXPECT_EQ(dos_get_attributes(dos_name("\\DIR\\FOUND000.TXT")).value, attribute::archive);
    // Taken after the text is written and the handle closed, so the comparison below also covers
    // the new file's contents.
    std::string before = drive_state();
    EXPECT_EQ(dos_create_new(dos_name("\\DIR\\FOUND000.TXT"), 0).error, dos_file_exists);
    // From here on the program sees version 2.11, the last steps included. FOUND001.TXT is a name
    // not yet taken, so the refusal that follows can only come from the version and not from an
    // existing file.
    settings().major_version = 2;
    settings().minor_version = 11;
    EXPECT_EQ(dos_create_new(dos_name("\\DIR\\FOUND001.TXT"), 0).error, dos_invalid_function);
    EXPECT_SAME_BYTES(drive_state(), before) << "the drive changed";
    uint16_t handle = open_or_fail("\\DIR\\FOUND000.TXT", open_mode::read);
    EXPECT_EQ(dos_read_rest(handle), "found");
}

INSTANTIATE_TEST_SUITE_P(
    host, create_new_file,
    testing::Combine(testing::Values(kind::folder, kind::image), testing::Bool()),
    [](const auto& info) {
        // The writable variant gets no suffix: folder and folder_write_protected.
        return std::string(std::get<kind>(info.param) == kind::folder ? "folder" : "image") +
               (std::get<bool>(info.param) ? "_write_protected" : "");
    });

// MS-DOS's sharing rule, wherever the file that a handle holds could not be opened to write
// (read-only, hidden and system, a folder's file, a device, a write-protected drive) as where
// it could: on a drive that may be written, and on the same drive write-protected. The held
// file keeps its bytes whatever the call answers.
struct sharing_case {
    // Ends the gtest name, after the kind and the protection, so it keeps to letters, digits and
    // underscores.
    const char* label;
    operation op;
    const char* dos_name;
    // The name that a handle holds open to read while the call is made. It may be the target by
    // another spelling, a file inside the target folder, a device or an unrelated file.
    const char* held;
    dos_error writable;
    // dos_access_denied in every row but the one that creates NUL. Even a missing file or folder,
    // which has its own error on the writable drive, is answered that way here.
    dos_error write_protected;
};

void PrintTo(const sharing_case& c, std::ostream* os) {
    *os << c.label;
}

// The rows that name another file or a new one succeed on the writable drive: they show that a
// held file blocks calls on itself only and not on the rest of the drive.
const sharing_case sharing_cases[] = {
    {"create_over_it_by_another_spelling", operation::create, "\\file.txt", "FILE.TXT",
     dos_access_denied, dos_access_denied},
    {"remove_it_by_a_path_through_a_folder", operation::remove, "DIR\\..\\FILE.TXT", "FILE.TXT",
     dos_access_denied, dos_access_denied},
    {"open_it_to_write", operation::open, "\\FILE.TXT", "FILE.TXT", dos_ok, dos_access_denied},
    {"create_over_a_read_only_one", operation::create, "\\RO.TXT", "RO.TXT", dos_access_denied,
     dos_access_denied},
    {"remove_a_read_only_one", operation::remove, "\\ro.txt", "RO.TXT", dos_access_denied,
     dos_access_denied},
    {"create_over_a_hidden_system_one", operation::create, "\\IO.SYS", "IO.SYS", dos_access_denied,
     dos_access_denied},
    {"remove_a_hidden_system_one", operation::remove, "IO.SYS", "IO.SYS", dos_access_denied,
     dos_access_denied},
    {"create_over_the_folder_of_one", operation::create, "\\DIR", "DIR\\A.TXT", dos_access_denied,
     dos_access_denied},
    {"remove_the_folder_of_one", operation::remove, "\\DIR", "DIR\\A.TXT", dos_access_denied,
     dos_access_denied},
    {"create_the_device_it_holds", operation::create, "NUL", "NUL", dos_ok, dos_ok},
    {"remove_the_device_it_holds", operation::remove, "\\DIR\\NUL.TXT", "NUL", dos_access_denied,
     dos_access_denied},
    {"create_over_another_file", operation::create, "\\DIR\\A.TXT", "FILE.TXT", dos_ok,
     dos_access_denied},
    {"remove_another_file", operation::remove, "\\DIR\\A.TXT", "FILE.TXT", dos_ok,
     dos_access_denied},
    {"create_a_new_file", operation::create, "\\NEW.TXT", "FILE.TXT", dos_ok, dos_access_denied},
    {"create_in_a_missing_folder", operation::create, "\\NOPE\\NEW.TXT", "FILE.TXT",
     dos_path_not_found, dos_access_denied},
    {"remove_a_missing_file", operation::remove, "\\NOPE.TXT", "FILE.TXT", dos_file_not_found,
     dos_access_denied},
    {"remove_in_a_missing_folder", operation::remove, "\\NOPE\\X.TXT", "IO.SYS", dos_path_not_found,
     dos_access_denied},
};

using sharing_param = std::tuple<kind, bool, sharing_case>;

// Takes three parameters: the kind of drive, whether it is write-protected, and the row. The last
// two together choose the expected error.
class sharing_rule : public drive_contract_layout,
                     public testing::WithParamInterface<sharing_param> {
  protected:
    void SetUp() override {
        host_dos_test::SetUp();
        lay_out(std::get<kind>(GetParam()), std::get<bool>(GetParam()));
    }
};

// Holds a file, makes the call, then reads the file again through the handle that was open all
// along. A lookup by name would not show that the held handle itself still works.
TEST_P(sharing_rule, refuses_what_would_empty_or_delete_a_file_a_handle_holds) {
    const sharing_case& c = std::get<sharing_case>(GetParam());
    // NUL has no contents to compare, so reading and seeking are left out for it.
    bool device = std::strcmp(c.held, "NUL") == 0;
    // Opened to read because the read-only files, and every file on a protected drive, would
    // refuse to be opened for writing.
    uint16_t held = open_or_fail(c.held, open_mode::read);
    std::string bytes = device ? "" : dos_read_rest(held);
    // Only the operation, the name and the argument matter to ask(); the dos_ok merely fills the
    // expected error, which it does not read. The mode read_write makes the open row ask for
    // writing, which the protected drive refuses.
    answer got = ask(contract_case{c.label, c.op, c.dos_name, open_mode::read_write, dos_ok});
    EXPECT_EQ(got.error, std::get<bool>(GetParam()) ? c.write_protected : c.writable);
    if (!device) {
        // The first reading left the handle at the end of the file, so without going back to the
        // start the second would give nothing.
        ASSERT_TRUE(dos_seek(held, 0).ok());
        EXPECT_EQ(dos_read_rest(held), bytes);
    }
}

// Gives names such as image_write_protected_create_a_new_file; without the middle part the
// writable and protected runs would share one.
std::string sharing_label(const testing::TestParamInfo<sharing_param>& info) {
    return std::string(std::get<kind>(info.param) == kind::folder ? "folder_" : "image_") +
           (std::get<bool>(info.param) ? "write_protected_" : "") +
           std::get<sharing_case>(info.param).label;
}

// Each row runs four times: folder and image, each writable and write-protected.
INSTANTIATE_TEST_SUITE_P(host, sharing_rule,
                         testing::Combine(testing::Values(kind::folder, kind::image),
                                          testing::Bool(), testing::ValuesIn(sharing_cases)),
                         sharing_label);

// The file of an image drive lying in drive C's folder as DISK.IMG, with a second name
// DIR\OTHER.IMG (a hard link) and a symbolic link LINK.IMG to it: through drive C no name of
// it opens, empties, deletes or changes it, as for a file that a handle holds; a look at its
// entry still finds it.
const contract_case image_in_folder_cases[] = {
    {"open_to_read", operation::open, "\\DISK.IMG", open_mode::read, dos_access_denied},
    {"open_to_write", operation::open, "\\disk.img", open_mode::write, dos_access_denied},
    {"open_by_a_second_name", operation::open, "\\DIR\\OTHER.IMG", open_mode::read_write,
     dos_access_denied},
    {"open_through_a_link", operation::open, "\\LINK.IMG", open_mode::read, dos_access_denied},
    {"create_over_it", operation::create, "\\DISK.IMG", 0, dos_access_denied},
    {"create_over_its_second_name", operation::create, "\\DIR\\OTHER.IMG", 0, dos_access_denied},
    {"create_over_the_link", operation::create, "\\LINK.IMG", 0, dos_access_denied},
    {"remove_it", operation::remove, "\\DISK.IMG", 0, dos_access_denied},
    {"remove_its_second_name", operation::remove, "\\DIR\\OTHER.IMG", 0, dos_access_denied},
    {"set_its_attributes", operation::set_attributes, "\\DISK.IMG", 0x01, dos_access_denied},
    {"set_attributes_by_the_link", operation::set_attributes, "\\LINK.IMG", 0x20,
     dos_access_denied},
    {"get_its_attributes", operation::get_attributes, "\\DISK.IMG", 0, dos_ok, 0x20},
    {"find_it", operation::find_first, "\\DISK.IMG", 0, dos_ok, 0x20, "DISK.IMG"},
    {"open_another_file_beside_it", operation::open, "\\FILE.TXT", open_mode::read_write, dos_ok, 0,
     "file"},
};

// How the image lies in the folder: raw and write_protected hold the same bytes and differ in the
// mapping only, while container wraps those bytes in an IMD file.
enum class image_kind_in_folder { raw, write_protected, container };

// The label function below uses this text too, so it has to stay fit for a gtest name.
void PrintTo(image_kind_in_folder k, std::ostream* os) {
    *os << (k == image_kind_in_folder::raw               ? "raw"
            : k == image_kind_in_folder::write_protected ? "write_protected"
                                                         : "container");
}

using image_in_folder_param = std::tuple<image_kind_in_folder, contract_case>;

// One host file is reached by two routes: as a file of drive C's folder and as the disk behind
// drive A. The tests make their calls by the first route and then check the second.
class image_in_its_folder : public host_dos_test,
                            public testing::WithParamInterface<image_in_folder_param> {
  protected:
    void SetUp() override {
        host_dos_test::SetUp();
        // This scratch image is only the source of the bytes; drive A is mapped to the copy
        // written into drive C's folder, so the original may go when this function ends.
        scratch_image made(image_kinds[1]);
        made.put("::/INSIDE.TXT", "inside");
        std::string bytes = read_bytes(made.path());
        image_kind_in_folder k = std::get<image_kind_in_folder>(GetParam());
        // The file on the host then differs from the plain sectors, so the container's own bytes
        // are what must stay unchanged.
        if (k == image_kind_in_folder::container)
            bytes = container_of(bytes, diskette_360k_shape, container_kind::imd);
        make_file("C/FILE.TXT", "file");
        fs::path disk = make_file("C/DISK.IMG", bytes);
        fs::create_directories(host("C/DIR"));
        // A hard link is the same file under another path, so comparing paths alone would not
        // recognise it as the image.
        fs::create_hard_link(disk, host("C/DIR/OTHER.IMG"));
        // The target is relative and is resolved from the link's own folder, which is drive C's.
        fs::create_symlink("DISK.IMG", host("C/LINK.IMG"));
        std::string problem;
        // Slot 0 is drive A, from which the test reads INSIDE.TXT at its end.
        settings().drives[0].reset();
        ASSERT_TRUE(map_drive(settings(), 0, disk.string(), problem,
                              k == image_kind_in_folder::write_protected))
            << problem;
        // Kept as written to the host, wrapped or not, to be compared with the file after the
        // call.
        before_ = bytes;
    }

    std::string before_;
};

// Whatever the call answers, the image has to keep its bytes, both its names and its use as drive
// A. The row for FILE.TXT shows that an ordinary file in the same folder still opens to read and
// write.
TEST_P(image_in_its_folder, is_never_reached_as_a_file_of_the_folder_drive) {
    const contract_case& c = std::get<contract_case>(GetParam());
    answer got = ask(c);
    EXPECT_EQ(got.error, c.error);
    if (got.error == dos_ok && c.error == dos_ok) {
        EXPECT_EQ(got.attributes, c.attributes);
        EXPECT_EQ(got.gives, c.gives);
    }
    reset_handles();
    EXPECT_TRUE(fs::is_regular_file(host("C/DISK.IMG")));
    EXPECT_SAME_BYTES(host_bytes(host("C/DISK.IMG")), before_) << "the image changed";
    // DISK.IMG and DIR\OTHER.IMG make two; the symbolic link does not count. Had the second name
    // been deleted the count would be 1, which the byte comparison through DISK.IMG could not
    // show.
    EXPECT_EQ(fs::hard_link_count(host("C/DISK.IMG")), 2u);
    // The image drive still serves its own file.
    uint16_t inside = open_or_fail("A:\\INSIDE.TXT", open_mode::read);
    // Read through drive A after the call on drive C, so a refusal that had upset the mounted
    // image would show here.
    EXPECT_EQ(dos_read_rest(inside), "inside");
    EXPECT_TRUE(dos_close(inside).ok());
}

// Uses PrintTo so that the name and the printed parameter agree, as in container_find_it.
std::string image_in_folder_label(const testing::TestParamInfo<image_in_folder_param>& info) {
    std::ostringstream label;
    PrintTo(std::get<image_kind_in_folder>(info.param), &label);
    return label.str() + "_" + std::get<contract_case>(info.param).label;
}

// Each row runs for all three ways the image can lie in the folder, with the same answer expected
// each time.
INSTANTIATE_TEST_SUITE_P(host, image_in_its_folder,
                         testing::Combine(testing::Values(image_kind_in_folder::raw,
                                                          image_kind_in_folder::write_protected,
                                                          image_kind_in_folder::container),
                                          testing::ValuesIn(image_in_folder_cases)),
                         image_in_folder_label);

} // namespace
