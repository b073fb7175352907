// The tests' own container writers, judged by LibDsk's dsktrans: what they write reads back as
// the raw image they were given.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "container_image.h"
#include "fat_image.h"
#include "imd_writer.h"
#include "same_bytes.h"
#include "teledisk_compression.h"

namespace {

// A raw RX50 image whose sectors each say where they are, with runs of one byte (which IMD
// keeps compressed) and text that repeats (which advanced compression packs).
std::string numbered_rx50() {
    std::string raw;
    for (uint32_t s = 0; s < rx50_shape.bytes() / 512; ++s) {
        std::string sector = "sector " + std::to_string(s) + " of the disk; ";
        while (sector.size() < 512)
            sector += s % 3 == 0 ? std::string(1, '\xE5') : "text that repeats, ";
        raw += s % 7 == 0 ? std::string(512, static_cast<char>(s)) : sector.substr(0, 512);
    }
    return raw;
}

class container_round_trip : public testing::TestWithParam<container_kind> {};

TEST_P(container_round_trip, dsktrans_reads_back_the_raw_image) {
    std::string raw = numbered_rx50();
    std::string container = container_of(raw, rx50_shape, GetParam(), "a test disk");
    EXPECT_SAME_BYTES(raw_of(container, rx50_shape), raw);
}

INSTANTIATE_TEST_SUITE_P(kinds, container_round_trip,
                         testing::Values(container_kind::imd, container_kind::td0,
                                         container_kind::td0_advanced),
                         [](const auto& info) { return std::string(name_of(info.param)); });

TEST(teledisk_advanced_compression, packs_the_file_and_marks_its_header) {
    std::string plain = container_of(numbered_rx50(), rx50_shape, container_kind::td0);
    std::string packed = with_advanced_compression(plain);
    EXPECT_EQ(packed.substr(0, 2), "td");
    EXPECT_EQ(packed.substr(2, 8), plain.substr(2, 8));
    uint16_t check = teledisk_crc(packed.substr(0, 10));
    EXPECT_EQ(static_cast<uint8_t>(packed[10]), check & 0xFF);
    EXPECT_EQ(static_cast<uint8_t>(packed[11]), check >> 8);
    EXPECT_LT(packed.size(), plain.size() / 2);
}

// A track's sectors lie in the order its numbering map gives, here the Rainbow's 2:1
// interleave; a reader that takes them by position gets them in the wrong order.
TEST(imd_writer, sectors_out_of_order_read_back_by_id) {
    std::string raw = numbered_rx50();
    std::vector<imd_track> tracks =
        imd_tracks_of(raw, 80, 1, 10, 512, {1, 3, 5, 7, 9, 2, 4, 6, 8, 10});
    std::string file = imd_file("interleaved", tracks);
    EXPECT_SAME_BYTES(raw_of(file, rx50_shape), raw);
    std::string in_order =
        imd_file("in order", imd_tracks_of(raw, 80, 1, 10, 512, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_SAME_BYTES(raw_of(in_order, rx50_shape), raw);
    EXPECT_FALSE(file.substr(file.find('\x1A') + 1) == in_order.substr(in_order.find('\x1A') + 1));
}

} // namespace
