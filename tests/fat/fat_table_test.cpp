// The FAT as the calls need it: a sector is read, in every copy kept, when an entry in it is
// first needed, and a flush writes its span of every copy in one write, the sectors of it never
// read written back as the disk holds them.
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <vector>

#include "disks/disk.h"
#include "disks/raw_image_disk.h"
#include "fat/fat_table.h"
#include "fat/sectors.h"
#include "fat/volume.h"
#include "fat_fixture.h"
#include "same_bytes.h"

namespace {

constexpr uint32_t sector_size = 512;

// A disk in memory that holds only the sectors written to it (the others read as zeros), so
// that a volume of terabytes fits; it counts the reads of each sector and keeps the writes.
class sparse_disk final : public disks::sector_device {
  public:
    explicit sparse_disk(uint32_t count) : count_(count) {}
    uint32_t sector_size() const override { return ::sector_size; }
    uint32_t sector_count() const override { return count_; }
    bool writable() const override { return true; }
    bool read(uint32_t first, uint32_t count, uint8_t* bytes) override {
        if (!inside(first, count))
            return false;
        for (uint32_t s = first; s < first + count; ++s)
            if (failing.count(s) != 0)
                return false;
        for (uint32_t s = first; s < first + count; ++s, bytes += ::sector_size) {
            ++reads[s];
            std::vector<uint8_t> held = sector(s);
            std::copy(held.begin(), held.end(), bytes);
        }
        return true;
    }
    bool write(uint32_t first, uint32_t count, const uint8_t* bytes) override {
        if (!inside(first, count))
            return false;
        writes.push_back({first, count});
        for (uint32_t s = first; s < first + count; ++s, bytes += ::sector_size)
            sectors_[s].assign(bytes, bytes + ::sector_size);
        return true;
    }
    bool sync() override { return true; }
    bool changed_by_another() override { return false; }

    std::vector<uint8_t> sector(uint32_t s) const {
        auto found = sectors_.find(s);
        return found == sectors_.end() ? std::vector<uint8_t>(::sector_size, 0) : found->second;
    }
    // Another program's write, as the table would not see it.
    void put(uint32_t s, size_t offset, std::vector<uint8_t> bytes) {
        std::vector<uint8_t> now = sector(s);
        std::copy(bytes.begin(), bytes.end(), now.begin() + static_cast<ptrdiff_t>(offset));
        sectors_[s] = now;
    }
    // The sectors read, of those in [from, to).
    std::set<uint32_t> read_in(uint32_t from, uint32_t to) const {
        std::set<uint32_t> read;
        for (const auto& [s, n] : reads)
            if (s >= from && s < to)
                read.insert(s);
        return read;
    }

    std::map<uint32_t, int> reads;
    std::set<uint32_t> failing;
    std::vector<std::pair<uint32_t, uint32_t>> writes; // first, count

  private:
    uint32_t count_;
    std::map<uint32_t, std::vector<uint8_t>> sectors_;
};

struct layout {
    const char* name;
    const fat::fat_codec& codec;
    uint32_t clusters;
    uint32_t fat_count;
    bool mirrored;
    uint32_t active_fat;
};

// A volume of one sector per cluster after a reserved sector, its FATs just large enough.
fat::volume_parameters parameters_of(const layout& l, uint32_t sectors_per_cluster = 1) {
    fat::volume_parameters p{};
    p.sector_size = sector_size;
    p.sectors_per_cluster = sectors_per_cluster;
    p.cluster_size = sector_size * sectors_per_cluster;
    p.fat_start = 1;
    p.fat_sectors = static_cast<uint32_t>(
        ((uint64_t{l.clusters} + 2) * l.codec.bits + 8 * sector_size - 1) / (8 * sector_size));
    p.fat_count = l.fat_count;
    p.root_start = p.fat_start + p.fat_count * p.fat_sectors;
    bool fat32 = l.codec.bits == 32;
    p.root_entries = fat32 ? 0 : 16;
    p.root_sectors = fat32 ? 0 : 1;
    p.root_cluster = fat32 ? 2 : 0;
    p.data_start = p.root_start + p.root_sectors;
    p.total_sectors = p.data_start + l.clusters * sectors_per_cluster;
    p.cluster_count = l.clusters;
    p.codec = &l.codec;
    p.media = 0xF8;
    p.mirrored = l.mirrored;
    p.active_fat = l.active_fat;
    return p;
}

std::vector<uint8_t> first_entries(unsigned bits) {
    if (bits == 12)
        return {0xF8, 0xFF, 0xFF};
    if (bits == 16)
        return {0xF8, 0xFF, 0xFF, 0xFF};
    return {0xF8, 0xFF, 0xFF, 0x0F, 0xFF, 0xFF, 0xFF, 0x0F};
}

// The table of a fresh volume: the media byte and the end mark in entries 0 and 1 of every copy.
struct table_on_disk {
    explicit table_on_disk(const layout& l, uint32_t sectors_per_cluster = 1)
        : p(parameters_of(l, sectors_per_cluster)), disk(p.total_sectors) {
        for (uint32_t c = 0; c < p.fat_count; ++c)
            disk.put(fat_sector(c, 0), 0, first_entries(l.codec.bits));
        sectors = std::make_unique<fat::sector_io>(disk, p.fat_start, p.total_sectors);
        table = std::make_unique<fat::fat_table>(*sectors, p);
    }
    uint32_t fat_sector(uint32_t copy, uint32_t index) const {
        return p.fat_start + copy * p.fat_sectors + index;
    }
    // The sector of one copy that holds the first byte of `cluster`'s entry.
    uint32_t index_of(uint32_t cluster) const {
        return static_cast<uint32_t>(p.codec->first_byte(cluster) / sector_size);
    }
    std::set<uint32_t> fat_reads() const {
        return disk.read_in(p.fat_start, p.fat_start + p.fat_count * p.fat_sectors);
    }

    fat::volume_parameters p;
    sparse_disk disk;
    std::unique_ptr<fat::sector_io> sectors;
    std::unique_ptr<fat::fat_table> table;
};

const layout layouts[] = {
    {"fat12", fat::fat12_codec, 4000, 2, true, 0},
    {"fat16", fat::fat16_codec, 60000, 2, true, 0},
    {"fat32", fat::fat32_codec, 200000, 2, true, 0},
    {"fat32_three_copies", fat::fat32_codec, 200000, 3, true, 0},
    {"fat32_unmirrored_active_1", fat::fat32_codec, 200000, 2, false, 1},
};

// The copies that a layout reads and writes.
std::vector<uint32_t> kept_copies(const layout& l) {
    if (!l.mirrored)
        return {l.active_fat};
    std::vector<uint32_t> all;
    for (uint32_t c = 0; c < l.fat_count; ++c)
        all.push_back(c);
    return all;
}

TEST(fat_table, reads_a_sector_in_each_copy_kept_when_an_entry_in_it_is_first_needed) {
    for (const layout& l : layouts) {
        SCOPED_TRACE(l.name);
        table_on_disk t(l);
        ASSERT_EQ(t.table->load(), dos_ok);
        EXPECT_EQ(t.table->media(), 0xF8);
        std::set<uint32_t> expected;
        for (uint32_t c : kept_copies(l))
            expected.insert(t.fat_sector(c, 0));
        EXPECT_EQ(t.fat_reads(), expected) << "the mount";

        // Far in the table, twice; then an entry that lies across two sectors on FAT12.
        uint32_t far = l.clusters - 10;
        uint32_t value = 1;
        ASSERT_EQ(t.table->entry(far, value), dos_ok);
        EXPECT_EQ(value, 0u);
        ASSERT_EQ(t.table->entry(far + 1, value), dos_ok);
        for (uint32_t c : kept_copies(l))
            expected.insert(t.fat_sector(c, t.index_of(far)));
        EXPECT_EQ(t.fat_reads(), expected) << "an entry far in the table";
        for (uint32_t s : expected)
            EXPECT_EQ(t.disk.reads[s], 1) << "sector " << s;
        if (l.codec.bits == 12) {
            uint32_t across = 341; // its bytes 511 and 512
            ASSERT_EQ(t.table->entry(across, value), dos_ok);
            for (uint32_t c : kept_copies(l)) {
                expected.insert(t.fat_sector(c, 0));
                expected.insert(t.fat_sector(c, 1));
            }
            EXPECT_EQ(t.fat_reads(), expected) << "an entry across two sectors";
        }

        // Another program's write: load() gives up what was read, and reads the first again.
        ASSERT_EQ(t.table->load(), dos_ok);
        for (uint32_t c : kept_copies(l))
            EXPECT_EQ(t.disk.reads[t.fat_sector(c, 0)], 2);
        EXPECT_EQ(t.disk.reads[t.fat_sector(kept_copies(l)[0], t.index_of(far))], 1);
    }
}

TEST(fat_table, a_sector_that_cannot_be_read_fails_the_call_that_needs_it) {
    for (const layout& l : layouts) {
        SCOPED_TRACE(l.name);
        table_on_disk t(l);
        uint32_t first = kept_copies(l)[0];
        t.disk.failing.insert(t.fat_sector(first, 0));
        EXPECT_EQ(t.table->load(), dos_general_failure);
        t.disk.failing = {t.fat_sector(first, 1)};
        ASSERT_EQ(t.table->load(), dos_ok);
        uint32_t in_second = t.p.sector_size * 8 / l.codec.bits + 1;
        uint32_t value = 0;
        EXPECT_EQ(t.table->entry(in_second, value), dos_general_failure);
        EXPECT_EQ(t.table->set_entry(in_second, 5), dos_general_failure);
        std::vector<uint32_t> chain;
        ASSERT_EQ(t.table->set_entry(2, in_second), dos_ok);
        EXPECT_EQ(t.table->chain(2, chain), dos_general_failure);
        ASSERT_EQ(t.table->set_entry(2, 0), dos_ok);
        // The search for a free cluster reads on into the sector that fails.
        uint32_t cluster = 0;
        for (uint32_t c = 2; c < in_second - 1; ++c)
            ASSERT_EQ(t.table->set_entry(c, t.table->end_of_chain()), dos_ok);
        EXPECT_EQ(t.table->allocate(cluster), dos_general_failure);
        EXPECT_EQ(cluster, 0u);
    }
}

// A flush writes from the first changed sector of the first copy kept to the last of the
// last, once; what another program wrote meanwhile in a sector never read here stands, and a
// copy that differed where the table read it is made equal to the first.
TEST(fat_table, a_flush_writes_one_span_and_keeps_another_program_s_sectors_between) {
    for (const layout& l : layouts) {
        SCOPED_TRACE(l.name);
        table_on_disk t(l);
        std::vector<uint32_t> kept = kept_copies(l);
        uint32_t last_index = t.p.fat_sectors - 1;
        // An interrupted run left the last copy different in the sector of cluster 5.
        if (kept.size() > 1)
            t.disk.put(t.fat_sector(kept.back(), 0), 40, {0x77});
        ASSERT_EQ(t.table->load(), dos_ok);
        uint32_t entries_per_sector = t.p.sector_size * 8 / l.codec.bits;
        uint32_t in_third = 2 * entries_per_sector + 3;
        ASSERT_EQ(t.table->set_entry(5, t.table->end_of_chain()), dos_ok);
        ASSERT_EQ(t.table->set_entry(in_third, t.table->end_of_chain()), dos_ok);
        // Another program's writes: in sectors never read here, inside and outside the span.
        for (uint32_t c = 0; c < l.fat_count; ++c) {
            t.disk.put(t.fat_sector(c, 1), 100, {0xAA, 0xBB});
            t.disk.put(t.fat_sector(c, last_index), 0, {0xCC});
        }
        std::vector<std::vector<uint8_t>> before;
        for (uint32_t s = 0; s < t.p.total_sectors && s < t.p.root_start; ++s)
            before.push_back(t.disk.sector(s));
        t.disk.writes.clear();
        ASSERT_EQ(t.table->flush(), dos_ok);

        uint32_t from = t.fat_sector(kept.front(), 0);
        uint32_t to = t.fat_sector(kept.back(), t.index_of(in_third)) + 1;
        ASSERT_EQ(t.disk.writes.size(), 1u);
        EXPECT_EQ(t.disk.writes[0], std::make_pair(from, to - from));
        std::vector<uint8_t> first_copy_0 = t.disk.sector(t.fat_sector(kept.front(), 0));
        std::vector<uint8_t> first_copy_2 = t.disk.sector(t.fat_sector(kept.front(), 2));
        for (uint32_t c = 0; c < l.fat_count; ++c) {
            bool is_kept = std::find(kept.begin(), kept.end(), c) != kept.end();
            SCOPED_TRACE("copy " + std::to_string(c));
            if (is_kept) {
                EXPECT_EQ(t.disk.sector(t.fat_sector(c, 0)), first_copy_0);
                EXPECT_EQ(t.disk.sector(t.fat_sector(c, 2)), first_copy_2);
            }
            for (uint32_t s = 0; s < t.p.fat_sectors; ++s) {
                uint32_t sector = t.fat_sector(c, s);
                if (!is_kept || (s != 0 && s != 2)) {
                    EXPECT_EQ(t.disk.sector(sector), before[sector]) << "sector " << s;
                }
            }
        }
        uint32_t value = 0;
        ASSERT_EQ(t.table->entry(5, value), dos_ok);
        EXPECT_EQ(value, t.table->end_of_chain());
    }
}

// A sector read here that another program wrote since is never written over: the flush writes
// nothing, and the volume learns of the other writer.
TEST(fat_table, a_sector_read_here_and_changed_by_another_program_is_not_written_over) {
    for (const layout& l : layouts) {
        SCOPED_TRACE(l.name);
        for (bool in_last_copy : {false, true}) {
            table_on_disk t(l);
            std::vector<uint32_t> kept = kept_copies(l);
            ASSERT_EQ(t.table->load(), dos_ok);
            ASSERT_EQ(t.table->set_entry(3, t.table->end_of_chain()), dos_ok);
            uint32_t copy = in_last_copy ? kept.back() : kept.front();
            t.disk.put(t.fat_sector(copy, 0), 200, {0x12, 0x34});
            std::vector<uint8_t> theirs = t.disk.sector(t.fat_sector(copy, 0));
            t.disk.writes.clear();
            EXPECT_EQ(t.table->still_on_disk(), dos_general_failure);
            EXPECT_EQ(t.table->flush(), dos_general_failure);
            EXPECT_TRUE(t.sectors->met_another_writer());
            EXPECT_TRUE(t.disk.writes.empty());
            EXPECT_EQ(t.disk.sector(t.fat_sector(copy, 0)), theirs);
        }
    }
}

TEST(fat_table, fat12_and_fat16_take_the_lowest_free_cluster_and_fat32_searches_on_from_its_hint) {
    for (const layout& l : layouts) {
        SCOPED_TRACE(l.name);
        table_on_disk t(l);
        ASSERT_EQ(t.table->load(), dos_ok);
        bool fat32 = l.codec.bits == 32;
        uint32_t last = l.clusters + 1;
        uint32_t cluster = 0;
        t.table->start_search_at(last - 1);
        ASSERT_EQ(t.table->allocate(cluster), dos_ok);
        EXPECT_EQ(cluster, fat32 ? last - 1 : 2);
        ASSERT_EQ(t.table->allocate(cluster), dos_ok);
        EXPECT_EQ(cluster, fat32 ? last : 3);
        ASSERT_EQ(t.table->allocate(cluster), dos_ok);
        EXPECT_EQ(cluster, fat32 ? 2 : 4) << "round to the start";
        EXPECT_EQ(t.table->last_allocated(), cluster);
        EXPECT_EQ(t.table->free_clusters_change(), -3);
        ASSERT_EQ(t.table->release(fat32 ? last : 3), dos_ok);
        ASSERT_EQ(t.table->allocate(cluster), dos_ok);
        EXPECT_EQ(cluster, 3u) << "FAT12 and FAT16: freed below; FAT32: on from the last";
        // A number that is no data cluster starts the search at cluster 2.
        t.table->start_search_at(0);
        ASSERT_EQ(t.table->allocate(cluster), dos_ok);
        EXPECT_EQ(cluster, fat32 ? 4 : 5);
    }
}

TEST(fat_table, a_full_fat32_volume_gives_no_cluster_until_one_is_freed) {
    layout small{"fat32_small", fat::fat32_codec, 300, 2, true, 0};
    table_on_disk t(small);
    ASSERT_EQ(t.table->load(), dos_ok);
    t.table->start_search_at(200);
    uint32_t cluster = 0;
    for (uint32_t n = 0; n < small.clusters; ++n)
        ASSERT_EQ(t.table->allocate(cluster), dos_ok);
    ASSERT_EQ(t.table->allocate(cluster), dos_ok);
    EXPECT_EQ(cluster, 0u);
    ASSERT_EQ(t.table->release(77), dos_ok);
    ASSERT_EQ(t.table->allocate(cluster), dos_ok);
    EXPECT_EQ(cluster, 77u);
}

// Nearly 2 TiB in clusters of 8 KiB: 1 GiB of FAT per copy, of which the table reads and holds
// what the calls need.
TEST(fat_table, a_fat32_volume_of_2_tib_reads_only_the_sectors_it_needs) {
    layout huge{"fat32_2T", fat::fat32_codec, 268000000, 2, true, 0};
    table_on_disk t(huge, 16);
    ASSERT_EQ(t.table->load(), dos_ok);
    uint32_t last = huge.clusters + 1;
    t.table->start_search_at(last);
    uint32_t cluster = 0;
    ASSERT_EQ(t.table->allocate(cluster), dos_ok);
    EXPECT_EQ(cluster, last);
    ASSERT_EQ(t.table->allocate(cluster), dos_ok);
    EXPECT_EQ(cluster, 2u);
    std::set<uint32_t> expected{t.fat_sector(0, 0), t.fat_sector(1, 0),
                                t.fat_sector(0, t.index_of(last)),
                                t.fat_sector(1, t.index_of(last))};
    EXPECT_EQ(t.fat_reads(), expected);
}

} // namespace

// On images that mkfs.fat made, judged by fsck.fat and mtools.
namespace {

const image_kind volume_2G_FAT16{"volume_2G_FAT16", 2 * 1024 * 1024, "-F 16", 0};

// A mount reads the first sector of each FAT copy, and a file read after it the sectors of its
// chain: on a 2 GiB volume, 2 of its 256 FAT sectors on FAT16, of its 8000 or so on FAT32.
TEST(fat_table_on_images, a_mount_and_a_read_of_a_large_volume_read_only_the_fat_sectors_needed) {
    for (const image_kind* kind : {&volume_2G_FAT16, &volume_2G_FAT32}) {
        SCOPED_TRACE(kind->name);
        scratch_image image(*kind);
        const std::string bytes = random_bytes(200000, 30);
        image.put("::/A.BIN", bytes);
        std::string reason;
        auto file = disks::raw_image_disk::open(image.path(), false, reason);
        ASSERT_NE(file, nullptr) << reason;
        std::map<uint32_t, int> reads;
        auto disk = std::make_unique<read_counting_disk>(std::move(file), reads);
        disks::layout_match layout = disks::find_volume(*disk);
        ASSERT_EQ(layout.outcome, disks::layout_outcome::found) << layout.reason;
        auto volume = fat::volume::mount(
            std::move(disk), std::move(layout.volume), [] { return test_stamp; }, reason);
        ASSERT_NE(volume, nullptr) << reason;
        uint32_t fat_start = image.reserved_sectors(), fat_sectors = image.fat_sectors();
        ASSERT_GE(fat_sectors, 128u);
        auto fat_reads = [&] {
            std::map<uint32_t, int> in_fat;
            for (const auto& [s, n] : reads)
                if (s >= fat_start && s < fat_start + 2 * fat_sectors)
                    in_fat[s - fat_start] = n;
            return in_fat;
        };
        std::map<uint32_t, int> first_of_each{{0, 1}, {fat_sectors, 1}};
        EXPECT_EQ(fat_reads(), first_of_each) << "the mount";
        std::unique_ptr<fat::file> a;
        ASSERT_EQ(volume->open(dos_path_of("A.BIN"), 0, a), dos_ok);
        EXPECT_SAME_BYTES(read_all(*a), bytes);
        EXPECT_EQ(fat_reads(), first_of_each) << "the read of a file whose chain lies in sector 0";
        EXPECT_EQ(a->close(), dos_ok);
        std::unique_ptr<fat::file> b;
        ASSERT_EQ(volume->create(dos_path_of("B.BIN"), 0, b), dos_ok);
        write_all(*b, bytes);
        EXPECT_EQ(b->close(), dos_ok);
        volume.reset();
        EXPECT_EQ(image.fsck_report(), "");
        EXPECT_SAME_BYTES(image.contents("::/B.BIN"), bytes);
        EXPECT_EQ(image.fat_copy(0), image.fat_copy(1));
    }
}

// A FAT32 volume's boot sector as the table needs it: the numbers mkfs.fat wrote.
fat::volume_parameters fat32_parameters(const std::string& boot) {
    auto byte = [&](size_t at) { return static_cast<uint8_t>(boot[at]); };
    auto word = [&](size_t at) { return uint32_t{byte(at)} | uint32_t{byte(at + 1)} << 8; };
    auto dword = [&](size_t at) { return word(at) | word(at + 2) << 16; };
    fat::volume_parameters p{};
    p.sector_size = word(11);
    p.sectors_per_cluster = byte(13);
    p.cluster_size = p.sector_size * p.sectors_per_cluster;
    p.fat_start = word(14);
    p.fat_count = byte(16);
    p.fat_sectors = dword(0x24);
    p.root_cluster = dword(0x2C);
    p.root_start = p.data_start = p.fat_start + p.fat_count * p.fat_sectors;
    p.total_sectors = dword(0x20);
    p.cluster_count = (p.total_sectors - p.data_start) / p.sectors_per_cluster;
    p.codec = &fat::fat32_codec;
    p.media = byte(21);
    uint32_t flags = word(0x28);
    p.mirrored = (flags & 0x80) == 0;
    p.active_fat = p.mirrored ? 0 : flags & 0x0F;
    return p;
}

// mtools reads the active copy of a FAT32 volume whose FAT is not mirrored, fsck.fat the first:
// every copy takes the change on a mirrored volume, only the active copy on another.
TEST(fat_table_on_images, an_unmirrored_fat32_volume_writes_only_its_active_copy) {
    const image_kind fat32_64M{"volume_64M_FAT32", 64 * 1024, "-F 32", 0};
    for (uint8_t flags : {uint8_t{0x00}, uint8_t{0x81}}) {
        SCOPED_TRACE(flags == 0 ? "mirrored" : "copy 1 alone");
        scratch_image image(fat32_64M);
        image.patch(0x28, std::string(1, static_cast<char>(flags)));
        image.patch(6 * 512 + 0x28, std::string(1, static_cast<char>(flags))); // the backup
        fat::volume_parameters p = fat32_parameters(image.reserved_bytes());
        ASSERT_EQ(p.mirrored, flags == 0);
        auto copy = [&](uint32_t c) {
            return read_bytes(image.path(),
                              (p.fat_start + uint64_t{c} * p.fat_sectors) * p.sector_size,
                              size_t{p.fat_sectors} * p.sector_size);
        };
        std::string copy_0 = copy(0);
        // Bad clusters, which leave the volume sound: the first free ones, and one far on.
        std::vector<uint32_t> bad{3, 4, 5, 6, 7, 8, p.cluster_count - 3};
        {
            std::string reason;
            auto disk = disks::raw_image_disk::open(image.path(), false, reason);
            ASSERT_NE(disk, nullptr) << reason;
            fat::sector_io sectors(*disk, p.fat_start, p.total_sectors);
            fat::fat_table table(sectors, p);
            ASSERT_EQ(table.load(), dos_ok);
            for (uint32_t cluster : bad)
                ASSERT_EQ(table.set_entry(cluster, fat::fat32_codec.bad_cluster), dos_ok);
            ASSERT_EQ(table.flush(), dos_ok);
            EXPECT_EQ(table.free_clusters_change(), -static_cast<int64_t>(bad.size()));
        }
        // The FSInfo sector's free count, as the volume keeps it.
        std::string fsinfo = read_bytes(image.path(), 512, 512);
        uint32_t free = static_cast<uint8_t>(fsinfo[488]) | static_cast<uint8_t>(fsinfo[489]) << 8 |
                        static_cast<uint8_t>(fsinfo[490]) << 16 |
                        static_cast<uint32_t>(static_cast<uint8_t>(fsinfo[491])) << 24;
        free -= static_cast<uint32_t>(bad.size());
        image.patch(488 + 512,
                    std::string{static_cast<char>(free), static_cast<char>(free >> 8),
                                static_cast<char>(free >> 16), static_cast<char>(free >> 24)});
        if (flags == 0) {
            EXPECT_EQ(image.fsck_report(), "");
            EXPECT_EQ(copy(0), copy(1));
        } else {
            EXPECT_EQ(copy(0), copy_0);
            EXPECT_NE(copy(1), copy_0);
        }
        // mtools, reading the active copy, passes the bad clusters by. (On the unmirrored
        // volume its own chain reads back short: only the first cluster is judged there.)
        image.put("::/X.BIN", random_bytes(3000, 31));
        std::string clusters = image.clusters("::/X.BIN");
        if (flags == 0) {
            EXPECT_EQ(clusters, "<9-14>");
        } else {
            EXPECT_EQ(clusters.substr(0, 3), "<9>") << clusters;
        }
    }
}

// Mounted, a volume whose FAT is not mirrored keeps the file it writes in its active copy
// alone, where mtools reads it.
TEST(fat_table_on_images, a_file_written_on_an_unmirrored_fat32_volume_is_in_its_active_copy) {
    scratch_image image(image_kinds[7]); // volume_64M_FAT32
    image.patch(0x28, "\x81");
    image.patch(6 * 512 + 0x28, "\x81"); // the backup boot sector
    std::string copy_0 = image.fat_copy(0);
    const std::string bytes = random_bytes(20000, 32);
    {
        std::string reason;
        auto volume = mount_image(image.path(), reason);
        ASSERT_NE(volume, nullptr) << reason;
        std::unique_ptr<fat::file> file;
        ASSERT_EQ(volume->create(dos_path_of("NEW.BIN"), 0, file), dos_ok);
        write_all(*file, bytes);
        EXPECT_EQ(file->close(), dos_ok);
    }
    EXPECT_EQ(image.fat_copy(0), copy_0);
    EXPECT_SAME_BYTES(image.contents("::/NEW.BIN"), bytes);
}

} // namespace
