// SALVAGE.COM -s in DOSBox, beside the host build on the same disk. The two differ, and must:
// DOSBox 0.74 answers interrupt 25h with the carry clear and a sector of zeros, without reading
// the disk, so the first FAT sector that the scan reads does not begin with the media byte and
// the drive cannot be read as a disk; the host's MS-DOS reads the sectors, and its scan lists
// the text that the crash left. On a folder mounted as a drive, DOSBox's function 32h does not
// answer AL=FFh (no disk) either, so that drive too is one that cannot be read as a disk.
#include <gtest/gtest.h>

#include "crash_images.h"
#include "dosbox_build.h"
#include "dosbox_runner.h"
#include "expect.h"
#include "host_runner.h"
#include "image_drives.h"
#include "same_bytes.h"

namespace {

scenario scan_in_tmp_of(char drive) {
    scenario s;
    s.name = "scan";
    s.program = "salvage";
    s.drives = "C";
    s.current_drive = drive;
    s.arguments = {"-d", std::string(1, drive) + ":\\TMP", "-s"};
    return s;
}

TEST(dosbox_scan, finds_no_disk_behind_dosbox_drives_where_the_host_reads_one) {
    // A 1.44 MB diskette with a temp file in TMP whose entry says size 0 and no cluster, its
    // chain lost, as a crash leaves it.
    crashed_disk c = crashed(image_kind_of_size(1440), crash_kind::lost_chain);
    ASSERT_EQ(c.texts.size(), 1u);
    std::string image = c.disk->drive_file(disk_form::raw);
    std::string before = read_bytes(image);

    dosbox_case on_image = dosbox_case_of(scan_in_tmp_of('A'));
    on_image.disks = {{'A', image}};
    scenario on_folder = scan_in_tmp_of('C');
    on_folder.before = {{"TMP/ZOR70000.002", c.texts[0].temp_file}};
    scratch_folder dos_scratch;
    std::vector<dos_run> dos =
        run_in_dosbox({on_image, dosbox_case_of(on_folder)}, this_dos_build(), dos_scratch.path());
    ASSERT_EQ(dos.size(), 2u);

    ASSERT_TRUE(dos[0].problem.empty()) << dos[0].problem;
    EXPECT_EQ(visible(dos[0].result.output), "");
    EXPECT_EQ(visible(dos[0].result.error), visible("drive A: cannot be read as a disk\r\n"));
    EXPECT_EQ(dos[0].result.status, 0);
    EXPECT_SAME_BYTES(read_bytes(image), before) << "DOSBox's scan changed " << image;

    ASSERT_TRUE(dos[1].problem.empty()) << dos[1].problem;
    EXPECT_EQ(visible(dos[1].result.output), "");
    EXPECT_EQ(visible(dos[1].result.error), visible("drive C: cannot be read as a disk\r\n"));
    EXPECT_EQ(dos[1].result.status, 0);

    scenario on_host = on_image_as_drive_a("scan", "salvage", image);
    on_host.arguments = scan_in_tmp_of('A').arguments;
    scratch_folder host_scratch;
    outcome host = run_on_host(on_host, host_scratch.path());
    EXPECT_EQ(visible(host.output), visible(scan_listing(c.texts, 'A')));
    EXPECT_EQ(visible(host.error), "");
    EXPECT_EQ(host.status, 0);
    EXPECT_SAME_BYTES(read_bytes(image), before) << "the host's scan changed " << image;
}

} // namespace
