#include "found_text.h"

#include "buffers.h"
#include "byte_runs.h"
#include "cluster_map.h"
#include "header_test.h"
#include "text_stream.h"

namespace {

// A FOUND file's text on its way to the disk; a FOUND file is seldom large, and the scan's
// reads of the disk, not these writes, take its time.
DOS_DATA dos_buffer<512> found_file_buffer;

// The data clusters as the scan reads them: most of a disk is tried one cluster after the next,
// each by its first sector, so sectors are read in runs of this many bytes, one call for the
// first sectors of several clusters. Nothing writes to the disk while it is scanned. A .COM
// program's one segment has room for one block of them; the host's, for the calls to cost
// less than reading the image once.
#ifdef MSDOS_HOST
constexpr uint16_t read_ahead_bytes = 16384;
#else
constexpr uint16_t read_ahead_bytes = 1024;
#endif
DOS_DATA dos_buffer<read_ahead_bytes> read_ahead;

// `count` sectors from `first` on to `at` in `owner`, through the run read ahead where they fit.
template <size_t N>
bool read_data_sectors(disk_view& disk, uint32_t first, uint16_t count, dos_buffer<N>& owner,
                       size_t at) {
    uint32_t bytes = uint32_t{count} * disk.sector_size;
    if (bytes > read_ahead_bytes)
        return read_sectors(disk, first, count, span_of(owner, at, bytes));
    if (disk.ahead_count == 0 || first < disk.ahead_first ||
        first + count > disk.ahead_first + disk.ahead_count) {
        uint32_t room = read_ahead_bytes / disk.sector_size;
        uint32_t left = first < disk.sectors ? disk.sectors - first : 0;
        uint16_t run = static_cast<uint16_t>(left < room ? left : room);
        disk.ahead_count = 0;
        if (run < count || !read_sectors(disk, first, run,
                                         span_of(read_ahead, 0, uint32_t{run} * disk.sector_size)))
            return false;
        disk.ahead_first = first;
        disk.ahead_count = run;
    }
    const char* from = read_ahead.bytes + (first - disk.ahead_first) * disk.sector_size;
    for (uint32_t i = 0; i < bytes; ++i)
        owner.bytes[at + i] = from[i];
    return true;
}

// The next free cluster after `cluster`, wrapping to 2 once; 0 back at the head.
uint32_t next_free(const disk_view& disk, const text_source& s, uint32_t cluster) {
    for (uint32_t step = 0; step < disk.highest_cluster; ++step) {
        cluster = cluster >= disk.highest_cluster ? 2 : cluster + 1;
        if (cluster == s.head)
            return 0;
        if (is_free(cluster))
            return cluster;
    }
    return 0;
}

// The cluster at `index` in the source's run; 0 beyond its end.
uint32_t cluster_at(disk_view& disk, text_source& s, uint32_t index) {
    if (index >= s.clusters)
        return 0;
    if (index < s.at_index) {
        s.at_index = 0;
        s.at_cluster = s.head;
    }
    while (s.at_index < index) {
        uint32_t next =
            s.chain ? next_cluster(disk, s.at_cluster) : next_free(disk, s, s.at_cluster);
        if (next == 0) {
            s.clusters = s.at_index + 1;
            return 0;
        }
        s.at_cluster = next;
        ++s.at_index;
    }
    return s.at_cluster;
}

// `bytes` from `offset` into the source's run, both whole sectors, into `buffer`.
bool read_run(disk_view& disk, text_source& s, uint32_t offset, uint32_t bytes, char* buffer,
              dos_buffer<block_size>& owner) {
    while (bytes > 0) {
        uint32_t cluster = cluster_at(disk, s, offset / disk.cluster_bytes);
        if (cluster == 0)
            return false;
        uint32_t within = offset % disk.cluster_bytes;
        uint32_t here = disk.cluster_bytes - within;
        if (here > bytes)
            here = bytes;
        size_t at = static_cast<size_t>(buffer - owner.bytes);
        if (!read_data_sectors(disk, first_sector_of(disk, cluster) + within / disk.sector_size,
                               static_cast<uint16_t>(here / disk.sector_size), owner, at))
            return false;
        buffer += here;
        offset += here;
        bytes -= here;
    }
    return true;
}

// Block `number` of the source into the block buffer; none where the source holds no such block.
const char* read_source_block(disk_view& disk, text_source& s, uint16_t number) {
    if (!read_run(disk, s, uint32_t{number} * block_size, block_size, block_buffer.bytes,
                  block_buffer))
        return nullptr;
    return block_buffer.bytes;
}

} // namespace

text_source chain_from(const disk_view& disk, uint32_t head) {
    return text_source{true, head, disk.highest_cluster - 1, 0, head};
}

text_source free_clusters_from(uint32_t head, uint32_t free_clusters) {
    return text_source{false, head, free_clusters, 0, head};
}

bool find_text(disk_view& disk, const text_source& source, found_text& text) {
    text.source = source;
    text_source& s = text.source;
    uint32_t first = disk.sector_size;
    if (!read_run(disk, s, 0, first, header_buffer.bytes, header_buffer))
        return false;
    table_state state = test_table(header_buffer.bytes, first).state;
    if (state == table_state::rejected)
        return false;
    if (first < block_size &&
        !read_run(disk, s, first, block_size - first, header_buffer.bytes + first, header_buffer))
        return false;
    text.summary = text_summary{};
    header_verdict verdict = test_header(
        header_buffer.bytes,
        [&disk, &s](uint16_t number) { return read_source_block(disk, s, number); },
        [&text](const char* bytes, size_t count) { text.summary.take(bytes, count); });
    text.summary.end();
    text.found = verdict.found;
    text.listed = verdict.listed;
    return verdict.is_header;
}

dos_error write_text(disk_view& disk, found_text& text, uint16_t file) {
    text_stream out = make_text_stream(file, found_file_buffer, true);
    // The header buffer has held other clusters since the test. A header that cannot be read
    // again leaves the file empty, which must not pass for the text.
    if (!read_run(disk, text.source, 0, block_size, header_buffer.bytes, header_buffer)) {
        close_stream(out);
        return dos_general_failure;
    }
    for (uint16_t i = 1; i < 512; ++i) {
        uint16_t number = table_word(header_buffer.bytes, i);
        if (number == 0)
            break;
        const char* block = read_source_block(disk, text.source, number);
        if (block != nullptr)
            put_bytes(out, block, find_byte(block, block_size, '\0'));
    }
    return close_stream(out);
}
