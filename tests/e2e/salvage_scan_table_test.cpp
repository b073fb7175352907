// salvage -s on disks as a crash leaves them: the listing, byte for byte, of every temp file
// planted and nothing else, the texts written to a folder on another drive, and a disk that
// comes back from the scan exactly as it was.
#include <functional>
#include <gtest/gtest.h>

#include "crash_images.h"
#include "expect.h"
#include "host_runner.h"
#include "image_drives.h"
#include "rainbow_drives.h"
#include "same_bytes.h"

namespace {

const image_kind volume_32M_FAT16{"volume_32M_FAT16", 32768, "", 0};
// mkfs.fat -F 32 on 64 MiB: clusters of 512 bytes, some 129,000 of them, more than the 65,536
// that the scan maps at once.
const image_kind& volume_64M_FAT32 = image_kinds[7];
const image_kind& partition_64M_FAT32 = image_kinds[8];

struct scan_case {
    std::string name;
    std::function<crashed_disk()> make;
    disk_form form = disk_form::raw;
};

void PrintTo(const scan_case& c, std::ostream* os) {
    *os << c.name;
}

// salvage -d A:\TMP -s with drive A the disk, the current drive, and C an empty folder.
scenario scan_of(const std::string& path, const std::vector<std::string>& more = {}) {
    scenario s = on_image_as_drive_a("scan", "salvage", path);
    s.arguments = {"-d", "A:\\TMP", "-s"};
    s.arguments.insert(s.arguments.end(), more.begin(), more.end());
    return s;
}

// Runs `s` on the disk's file and checks that not one byte of it changed.
void expect_scan(scenario s, const std::string& path) {
    std::string before = read_bytes(path);
    scratch_folder scratch;
    expect_outcome(s, run_on_host(s, scratch.path()));
    EXPECT_SAME_BYTES(read_bytes(path), before) << path << " changed";
}

// What salvage's filter mode writes of the temp file.
std::string filter_mode_text(const std::string& temp_file) {
    scenario s;
    s.name = "filter";
    s.program = "salvage";
    s.input = temp_file;
    scratch_folder scratch;
    outcome got = run_on_host(s, scratch.path());
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.error, "");
    return got.output;
}

std::vector<scan_case> scan_cases() {
    std::vector<scan_case> cases;
    for (unsigned kilobytes : {360u, 1440u, 32768u, 65536u}) {
        const image_kind& kind = kilobytes == 65536   ? volume_64M_FAT32
                                 : kilobytes == 32768 ? volume_32M_FAT16
                                                      : image_kind_of_size(kilobytes);
        std::string size = kilobytes == 65536   ? "64M_FAT32"
                           : kilobytes == 32768 ? "32M"
                                                : std::to_string(kilobytes) + "K";
        for (crash_kind crash :
             {crash_kind::stale_size, crash_kind::zero_size, crash_kind::lost_chain,
              crash_kind::cut_chain, crash_kind::free_clusters, crash_kind::around_files,
              crash_kind::deleted})
            cases.push_back({std::string(name_of(crash)) + "_on_" + size,
                             [&kind, crash] { return crashed(kind, crash); }});
        cases.push_back({"decoys_only_on_" + size, [&kind] { return decoys_only(kind); }});
    }
    cases.push_back({"lost_chain_on_a_rainbow_diskette",
                     [] { return crashed(rainbow_readable_kind, crash_kind::lost_chain); },
                     disk_form::rainbow});
    cases.push_back({"free_clusters_in_an_imagedisk_container",
                     [] { return crashed(image_kind_of_size(360), crash_kind::free_clusters); },
                     disk_form::imd});
    cases.push_back({"deleted_in_an_imagedisk_container",
                     [] { return crashed(image_kind_of_size(360), crash_kind::deleted); },
                     disk_form::imd});
    cases.push_back({"lost_chain_on_a_fat32_partition",
                     [] { return crashed(partition_64M_FAT32, crash_kind::lost_chain); }});
    cases.push_back({"free_clusters_on_a_fat32_partition",
                     [] { return crashed(partition_64M_FAT32, crash_kind::free_clusters); }});
    return cases;
}

class scan_of_a_crash_image : public testing::TestWithParam<scan_case> {};

TEST_P(scan_of_a_crash_image, lists_each_planted_text_and_nothing_else) {
    crashed_disk c = GetParam().make();
    std::string path = c.disk->drive_file(GetParam().form);
    scenario s = scan_of(path);
    s.expected_output = scan_listing(c.texts, 'A');
    expect_scan(s, path);
}

INSTANTIATE_TEST_SUITE_P(crash, scan_of_a_crash_image, testing::ValuesIn(scan_cases()),
                         [](const testing::TestParamInfo<scan_case>& info) {
                             return info.param.name;
                         });

// Every kind of crash at once on a disk full of text and programs, half of them deleted and
// some in lost chains: a scan that took any of their clusters for a header would list it.
crashed_disk full_disk_with_four_crashes() {
    crashed_disk c{std::make_unique<crash_disk>(volume_32M_FAT16), {}};
    crash_disk& d = *c.disk;
    put_decoys(d);
    fill_with_decoys(d, 0.8);
    d.make_folder("TMP");
    d.put("TMP/ZOR10000.002", temp_file_of(letter_text(2500, 5), 3, table_shape::in_order), -600);
    d.put("TMP/ZOR70000.002", temp_file_of(letter_text(11000, 21), 12, table_shape::in_order), 100);
    d.put("TMP/ZOR80000.002", temp_file_of(letter_text(2000, 22), 3, table_shape::reversed), 300);
    d.put("TMP/ZOR90000.002", temp_file_of(letter_text(70000, 23), 70, table_shape::with_holes));
    d.put("TMP/ZORA0000.002", temp_file_of(letter_text(30000, 24), 40, table_shape::stray_words));
    c.texts.push_back(d.past_the_size("TMP/ZOR70000.002", 2048));
    c.texts.push_back(d.deleted("TMP/ZOR80000.002"));
    c.texts.push_back(d.lost_chain("TMP/ZOR90000.002"));
    c.texts.push_back(d.in_free_clusters("TMP/ZORA0000.002"));
    return c;
}

// A lost chain and a text in free clusters past the first 65,536 clusters of a FAT32 volume, which
// the scan maps in a second window; a file in use fills the first.
TEST(salvage_scan_of_a_fat32_volume, finds_texts_past_the_first_window_of_clusters) {
    crashed_disk c{std::make_unique<crash_disk>(volume_64M_FAT32), {}};
    crash_disk& d = *c.disk;
    ASSERT_GT(d.layout().clusters, 100000u);
    put_decoys(d);
    d.put("FILLER.BIN", std::string(size_t{36} << 20, 'f'));
    d.make_folder("TMP");
    d.put("TMP/ZOR10000.002", temp_file_of(letter_text(2500, 41), 3, table_shape::in_order), -600);
    d.put("TMP/ZOR90000.002", temp_file_of(letter_text(70000, 42), 70, table_shape::with_holes));
    d.put("TMP/ZORA0000.002", temp_file_of(letter_text(30000, 43), 40, table_shape::stray_words));
    c.texts.push_back(d.lost_chain("TMP/ZOR90000.002"));
    c.texts.push_back(d.in_free_clusters("TMP/ZORA0000.002"));
    for (const planted_text& t : c.texts)
        ASSERT_GT(t.first_cluster, 65537u) << t.where;
    std::string path = d.drive_file(disk_form::raw);
    scenario s = scan_of(path);
    s.expected_output = scan_listing(c.texts, 'A');
    expect_scan(s, path);
}

TEST(salvage_scan_of_a_full_disk, finds_every_planted_text_and_no_other) {
    crashed_disk c = full_disk_with_four_crashes();
    std::string path = c.disk->drive_file(disk_form::raw);
    scenario s = scan_of(path);
    s.expected_output = scan_listing(c.texts, 'A');
    expect_scan(s, path);
}

// With B a folder: each text in the next FOUNDnnn.TXT that is free, as filter mode writes it.
TEST(salvage_scan_to_a_folder, writes_each_text_to_a_found_file_never_over_one) {
    crashed_disk c = decoys_only(image_kind_of_size(360));
    crash_disk& d = *c.disk;
    d.put("TMP/ZOR70000.002", temp_file_of(letter_text(5000, 31), 6, table_shape::in_order), 100);
    d.put("TMP/ZOR80000.002", temp_file_of(letter_text(900, 32), 1, table_shape::in_order), 300);
    d.put("TMP/ZOR90000.002", temp_file_of(letter_text(8000, 33), 9, table_shape::reversed));
    c.texts.push_back(d.past_the_size("TMP/ZOR70000.002", 0));
    c.texts.push_back(d.deleted("TMP/ZOR80000.002"));
    c.texts.push_back(d.lost_chain("TMP/ZOR90000.002"));
    std::string path = d.drive_file(disk_form::raw);

    scenario s = scan_of(path, {"B:\\"});
    s.drives = "BC";
    const std::string taken = "an earlier find, kept\r\n";
    s.before = {file("B:FOUND000.TXT", taken), file("B:FOUND002.TXT", taken)};
    s.expected_files = s.before;
    const char* names[] = {"FOUND001.TXT", "FOUND003.TXT", "FOUND004.TXT"};
    std::vector<planted_text> listed = in_listing_order(c.texts);
    for (size_t i = 0; i < listed.size(); ++i) {
        s.expected_output += scan_line(listed[i], names[i]);
        s.expected_files.push_back(
            file(std::string("B:") + names[i], filter_mode_text(listed[i].temp_file)));
    }
    std::sort(s.expected_files.begin(), s.expected_files.end(),
              [](const drive_file& a, const drive_file& b) { return a.path < b.path; });
    expect_scan(s, path);
}

// A folder on the drive scanned is refused however it is named, before anything is written.
TEST(salvage_scan_to_a_folder, on_the_drive_scanned_is_refused) {
    crashed_disk c = crashed(image_kind_of_size(360), crash_kind::lost_chain);
    std::string path = c.disk->drive_file(disk_form::raw);
    for (const char* folder : {"A:\\OUT", "a:\\out", "\\OUT", "A:", "OUT"}) {
        SCOPED_TRACE(folder);
        scenario s = scan_of(path, {folder});
        s.expected_error =
            std::string(folder) + ": lies on the drive scanned; name a folder on another drive\r\n";
        expect_scan(s, path);
    }
}

TEST(salvage_scan_of_a_folder_drive, is_refused) {
    struct row {
        std::vector<std::string> arguments;
        std::string error;
    };
    const row rows[] = {
        {{"-d", "C:\\TMP", "-s"}, "drive C: is not a disk; only a disk can be scanned\r\n"},
        {{"-s"}, "drive C: is not a disk; only a disk can be scanned\r\n"},
    };
    for (const row& r : rows) {
        scenario s;
        s.name = "scan_of_a_folder";
        s.program = "salvage";
        s.arguments = r.arguments;
        s.environment = {{"TMP", "C:\\"}};
        s.before = {folder("TMP"),
                    file("TMP/ZOR70000.002", temp_file_of("text\n", 1, table_shape::in_order))};
        s.expected_files = s.before;
        s.expected_error = r.error;
        scratch_folder scratch;
        expect_outcome(s, run_on_host(s, scratch.path()));
    }
}

} // namespace
