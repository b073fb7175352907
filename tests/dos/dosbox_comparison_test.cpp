// Every scenario of the tables that the DOS build can run, run in DOSBox and compared with
// what the host build gives for it: standard output, standard error, exit status and the
// files afterwards, byte for byte; on folder drives, and on diskette images that DOSBox mounts
// with imgmount, read back with mtools. The differences that are the platforms' own are
// allowed: DOSBox keeps no file attributes on a folder and sets none on an image, its FAT code
// leaves clusters behind, and argument 0 is the program's path or name on MS-DOS.
#include <gtest/gtest.h>

#include "dosbox_build.h"
#include "dosbox_runner.h"
#include "expect.h"
#include "host_runner.h"
#include "tables.h"

namespace {

const std::vector<scenario>& dosbox_scenarios() {
    static const std::vector<scenario> rows = [] {
        std::vector<scenario> all;
        for (const auto& table : {salvage_scenarios(), bootmender_scenarios()})
            for (drive_kind kind : {drive_kind::folder, drive_kind::image})
                for (const scenario& s : on_drives_of_kind(table, kind))
                    if (s.in_dosbox)
                        all.push_back(s);
        return all;
    }();
    return rows;
}

// DOSBox starts a few times for all scenarios together, on the first test that needs them.
const std::vector<dos_run>& dos_runs() {
    static scratch_folder scratch;
    static const std::vector<dos_run> runs = [] {
        std::vector<dosbox_case> cases;
        for (const scenario& s : dosbox_scenarios())
            cases.push_back(dosbox_case_of(s));
        return run_in_dosbox(cases, this_dos_build(), scratch.path());
    }();
    return runs;
}

// The program names itself in its messages by argument 0, at the start of a line or in the
// usage message; there the DOS build's argument 0 stands for the host's.
std::string with_host_argument_0(const std::string& text, const std::string& dos,
                                 const std::string& host) {
    const std::string usage = "usage: ";
    std::string result;
    for (size_t at = 0; at < text.size();) {
        bool line_start = at == 0 || text[at - 1] == '\n';
        bool after_usage = result.size() >= usage.size() &&
                           result.compare(result.size() - usage.size(), usage.size(), usage) == 0;
        if ((line_start || after_usage) && text.compare(at, dos.size(), dos) == 0) {
            result += host;
            at += dos.size();
        } else {
            result += text[at++];
        }
    }
    return result;
}

TEST(dosbox_comparison, has_scenarios_to_compare) {
    ASSERT_FALSE(dosbox_scenarios().empty());
}

TEST(dosbox_comparison, puts_the_host_argument_0_only_where_the_program_names_itself) {
    struct row {
        std::string dos_error;
        std::string compared;
    };
    const row rows[] = {
        {"usage: Y:\\SALVAGE.COM [-d tmpdir] lostfile...\r\n",
         "usage: salvage [-d tmpdir] lostfile...\r\n"},
        {"NOTES.TXT: bad header in tmp file\r\nY:\\SALVAGE.COM: temp directory from TMP\r\n",
         "NOTES.TXT: bad header in tmp file\r\nsalvage: temp directory from TMP\r\n"},
        {"A:Y:\\SALVAGE.COM\r\n", "A:Y:\\SALVAGE.COM\r\n"},
    };
    for (const row& r : rows)
        EXPECT_EQ(visible(r.compared),
                  visible(with_host_argument_0(r.dos_error, "Y:\\SALVAGE.COM", "salvage")));
}

// DOSBox 0.74 leaves the clusters of a file it deletes allocated, which fsck.fat reclaims as
// unused, and keeps the chain of a file it creates over one of that name, which fsck.fat cuts to
// the size of 0. The lines of its report that say anything else.
std::string beyond_lost_clusters(std::string reports) {
    const std::string kept_chain = "\n  File size is 0 bytes, cluster chain length is > 0 bytes.\n"
                                   "  Truncating file to 0 bytes.\n";
    for (size_t found; (found = reports.find(kept_chain)) != std::string::npos;) {
        size_t name = reports.rfind('\n', found == 0 ? 0 : found - 1);
        name = name == std::string::npos ? 0 : name + 1;
        reports.erase(name, found + kept_chain.size() - name);
    }
    std::string other;
    size_t at = 0;
    while (at < reports.size()) {
        size_t end = reports.find('\n', at);
        if (end == std::string::npos)
            end = reports.size();
        std::string line = reports.substr(at, end - at);
        at = end + 1;
        bool about_lost =
            line.empty() || line.starts_with("Reclaimed ") || line.find(": fsck.fat ") == 1 ||
            line == "Leaving filesystem unchanged." || line.find(" files, ") != std::string::npos;
        if (!about_lost)
            other += line + "\n";
    }
    return other;
}

// On an image DOSBox 0.74 gives a file it creates the attributes 00h and takes a setting of
// attributes (4301h) without making it; what agrees is that a file that neither run touched
// keeps its entry's attribute byte.
void expect_untouched_attributes_kept(const scenario& s, const outcome& host, const outcome& got) {
    for (const drive_file& f : got.files) {
        const drive_file* was = nullptr;
        for (const drive_file& b : s.before)
            if (b.path == f.path && b.folder == f.folder && b.bytes == f.bytes)
                was = &b;
        const drive_file* on_host = nullptr;
        for (const drive_file& h : host.files)
            if (h.path == f.path)
                on_host = &h;
        uint8_t before = was == nullptr ? 0 : was->attributes | (was->folder ? 0x10 : 0);
        if (was == nullptr || on_host == nullptr || on_host->attributes != before)
            continue;
        EXPECT_EQ(int{on_host->attributes}, int{f.attributes}) << "attributes of " << f.path;
    }
}

class dosbox_scenario : public testing::TestWithParam<size_t> {};

TEST_P(dosbox_scenario, gives_what_the_host_build_gives) {
    const scenario& s = dosbox_scenarios()[GetParam()];
    const dos_run& dos = dos_runs()[GetParam()];
    ASSERT_TRUE(dos.problem.empty()) << dos.problem;

    scratch_folder host_scratch;
    outcome host = run_on_host(s, host_scratch.path());
    outcome got = dos.result;
    got.error = with_host_argument_0(got.error, dos_argument_0(s, this_dos_build()), s.program);
    SCOPED_TRACE("MS-DOS " + s.version + " in DOSBox against the host build");
    expect_same_outcome(s, host, got, false);
    if (s.drives_as == drive_kind::folder)
        return;
    EXPECT_EQ("", host.image_reports) << "fsck.fat -n on the host build's images";
    EXPECT_EQ("", beyond_lost_clusters(got.image_reports)) << "fsck.fat -n on DOSBox's images";
    expect_untouched_attributes_kept(s, host, got);
}

std::string name_of(const testing::TestParamInfo<size_t>& info) {
    const scenario& s = dosbox_scenarios()[info.param];
    return s.program + "_" + s.name + (s.drives_as == drive_kind::folder ? "" : "_on_images");
}

INSTANTIATE_TEST_SUITE_P(tables, dosbox_scenario,
                         testing::Range<size_t>(0, dosbox_scenarios().size()), name_of);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(dosbox_scenario);

} // namespace
