// The crash images themselves, judged by mtools and fsck.fat: each crash leaves the disk as
// MS-DOS would, and the header block lies where the builder says a scan will find it.
#include <gtest/gtest.h>

#include "crash_images.h"
#include "image_drives.h"

namespace {

// fsck.fat -n's count of clusters that no entry reaches: "Reclaimed 6 unused clusters".
unsigned reclaimed(const std::string& report) {
    size_t at = report.find("Reclaimed ");
    return at == std::string::npos ? 0 : static_cast<unsigned>(std::stoul(report.substr(at + 10)));
}

uint32_t clusters_of(const std::string& bytes, const crash_disk& disk) {
    uint32_t size = disk.layout().cluster_size;
    return static_cast<uint32_t>((bytes.size() + size - 1) / size);
}

struct fsck_case {
    crash_kind crash;
    const char* mismatch; // what fsck.fat says of the entry, "" for nothing
    // Clusters of the temp file that fsck.fat finds in a lost chain, beside the decoys'.
    std::function<uint32_t(const crash_disk&, const planted_text&)> lost;
};

void PrintTo(const fsck_case& c, std::ostream* os) {
    *os << name_of(c.crash);
}

class crash_image : public testing::TestWithParam<std::tuple<unsigned, fsck_case>> {};

TEST_P(crash_image, is_what_fsck_finds_and_holds_the_header_where_it_says) {
    auto [kilobytes, row] = GetParam();
    const image_kind& kind = image_kind_of_size(kilobytes);
    unsigned decoys_lost = reclaimed(decoys_only(kind).disk->image().fsck_report());
    ASSERT_GT(decoys_lost, 0u) << "the decoys leave lost chains";
    crashed_disk c = crashed(kind, row.crash);
    ASSERT_EQ(c.texts.size(), 1u);
    const planted_text& t = c.texts[0];
    std::string report = c.disk->image().fsck_report();
    if (*row.mismatch != '\0')
        EXPECT_NE(report.find(row.mismatch), std::string::npos) << report;
    else
        EXPECT_EQ(report.find("ZOR70000.002"), std::string::npos) << report;
    EXPECT_EQ(reclaimed(report), decoys_lost + row.lost(*c.disk, t)) << report;
    // The header's first cluster: on a disk of 512-byte clusters its second half may lie
    // elsewhere.
    size_t held = std::min<size_t>(1024, c.disk->layout().cluster_size);
    std::string header =
        read_bytes(c.disk->image().path(), c.disk->layout().cluster_offset(t.first_cluster), held);
    EXPECT_EQ(header, t.temp_file.substr(0, held));
}

uint32_t none(const crash_disk&, const planted_text&) {
    return 0;
}

uint32_t whole_file(const crash_disk& d, const planted_text& t) {
    return clusters_of(t.temp_file, d);
}

const fsck_case fsck_cases[] = {
    {crash_kind::stale_size,
     "/TMP/ZOR70000.002\n  File size is 1024 bytes, cluster chain length is > 1024 bytes.", none},
    {crash_kind::zero_size,
     "/TMP/ZOR70000.002\n  File size is 0 bytes, cluster chain length is > 0 bytes.", none},
    {crash_kind::lost_chain, "", whole_file},
    {crash_kind::cut_chain, "",
     [](const crash_disk& d, const planted_text&) {
         return std::max<uint32_t>(1, 4096 / d.layout().cluster_size);
     }},
    {crash_kind::free_clusters, "", none},
    {crash_kind::around_files, "", none},
    {crash_kind::deleted, "", none},
};

INSTANTIATE_TEST_SUITE_P(kinds, crash_image,
                         testing::Combine(testing::Values(360u, 1440u),
                                          testing::ValuesIn(fsck_cases)),
                         [](const testing::TestParamInfo<std::tuple<unsigned, fsck_case>>& info) {
                             return std::string(name_of(std::get<1>(info.param).crash)) + "_on_" +
                                    std::to_string(std::get<0>(info.param)) + "K";
                         });

// mtools fills the holes that the deleted files left, so the temp file's clusters lie between
// those of files in use, as mshowfat shows them.
TEST(crash_image_layout, a_temp_file_put_after_the_holes_lies_around_other_files) {
    crash_disk d(image_kind_of_size(1440));
    fragment(d, 12);
    d.make_folder("TMP");
    d.put("TMP/ZOR70000.002", temp_file_of(letter_text(19000, 6), 20, table_shape::in_order));
    std::vector<uint32_t> temp = d.clusters("TMP/ZOR70000.002");
    unsigned between = 0;
    for (unsigned i = 1; i < 12; i += 2)
        for (uint32_t c : d.clusters("FRAG/F" + std::to_string(i) + ".TXT"))
            between += c > temp.front() && c < temp.back() ? 1 : 0;
    EXPECT_EQ(between, 5u) << d.image().clusters("::/TMP/ZOR70000.002");
    planted_text t = d.in_free_clusters("TMP/ZOR70000.002");
    EXPECT_EQ(t.first_cluster, temp.front());
    EXPECT_EQ(t.found, 20u);
}

} // namespace
