#include "disks/partition_table.h"

#include <vector>

#include "disks/layout.h"
#include "little_endian.h"

namespace disks {

namespace {

constexpr uint32_t primary_slots = 4;

bool is_extended_partition_type(uint8_t type) {
    return type == 0x05 || type == 0x0F || type == 0x85;
}

bool is_empty(const partition& p) {
    return p.type == 0;
}

bool has_table_mark(const uint8_t* sector) {
    return sector[510] == 0x55 && sector[511] == 0xAA;
}

partition entry_of(const uint8_t* table, int slot, uint64_t base, uint64_t table_sector) {
    const uint8_t* entry = table + 0x1BE + 16 * slot;
    partition p;
    p.type = entry[4];
    p.start = base + little_endian_long(entry + 8);
    p.count = little_endian_long(entry + 12);
    p.table = table_sector;
    return p;
}

std::string sector_text(uint64_t sector) {
    return "sector " + std::to_string(sector);
}

// Every partition of the table: the four primaries, empty ones too, then the logical drives
// of the first extended partition as far as its chain goes, and why it stops short where it
// does (empty when it ends as a chain should, at a table that links to none).
struct partition_list {
    std::vector<partition> partitions;
    std::string chain_problem;
};

// Each table of the chain gives its first entry as a logical drive, placed from that table,
// and its second as the next table, placed from the extended partition's start. An empty
// first entry takes no number; a table without the mark of one ends the chain, as Linux ends
// it.
void read_chain(sector_device& disk, uint64_t extended, partition_list& list) {
    std::vector<uint64_t> tables;
    for (uint64_t at = extended;;) {
        for (uint64_t seen : tables) {
            if (seen == at) {
                list.chain_problem =
                    "the extended partition's chain of tables loops back to " + sector_text(at);
                return;
            }
        }
        if (tables.size() == last_partition_number - primary_slots) {
            list.chain_problem = "the extended partition's chain holds more than " +
                                 std::to_string(tables.size()) + " tables";
            return;
        }
        uint8_t table[512];
        if (at >= disk.sector_count() ||
            !read_boot_sector(disk, static_cast<uint32_t>(at), table)) {
            list.chain_problem = "a table of the extended partition's chain lies outside the "
                                 "image file, at " +
                                 sector_text(at);
            return;
        }
        if (!has_table_mark(table))
            return;
        tables.push_back(at);
        partition logical = entry_of(table, 0, at, at);
        if (!is_empty(logical) && logical.count != 0) {
            logical.number = static_cast<uint32_t>(list.partitions.size() + 1);
            list.partitions.push_back(logical);
        }
        partition next = entry_of(table, 1, extended, at);
        if (!is_extended_partition_type(next.type))
            return;
        at = next.start;
    }
}

partition_list read_partitions(sector_device& disk, const uint8_t* mbr) {
    partition_list list;
    for (uint32_t slot = 0; slot < primary_slots; ++slot) {
        list.partitions.push_back(entry_of(mbr, static_cast<int>(slot), 0, 0));
        list.partitions.back().number = slot + 1;
    }
    for (uint32_t slot = 0; slot < primary_slots; ++slot) {
        const partition& p = list.partitions[slot];
        if (is_extended_partition_type(p.type) && !is_empty(p)) {
            read_chain(disk, p.start, list);
            break;
        }
    }
    return list;
}

partition_choice refused(std::string reason) {
    partition_choice choice;
    choice.result = partition_choice::outcome::refused;
    choice.reason = std::move(reason);
    return choice;
}

// The checks of the partition chosen; `name` is how the reasons call it.
partition_choice checked(sector_device& disk, const partition_list& list, const partition& p,
                         const std::string& name) {
    if (p.start == p.table)
        return refused(name + " starts at " + sector_text(p.start) + ", where " +
                       (p.table == 0 ? "the partition table lies"
                                     : "its table in the extended partition's chain lies"));
    if (p.start >= disk.sector_count())
        return refused(name + " lies outside the image file");
    for (const partition& other : list.partitions) {
        if (other.number == p.number || is_empty(other) || is_extended_partition_type(other.type))
            continue;
        if (p.start < other.start + other.count && other.start < p.start + p.count)
            return refused(name + " overlaps partition " + std::to_string(other.number));
    }
    partition_choice choice;
    choice.result = partition_choice::outcome::found;
    choice.chosen = p;
    return choice;
}

} // namespace

bool is_fat_partition_type(uint8_t type) {
    return type == 0x01 || type == 0x04 || type == 0x06 || type == 0x0E || type == 0x0B ||
           type == 0x0C;
}

partition_choice choose_partition(sector_device& disk, const uint8_t* mbr, uint32_t number) {
    partition_list list = read_partitions(disk, mbr);
    if (number == 0) {
        for (const partition& p : list.partitions)
            if (is_fat_partition_type(p.type))
                return checked(disk, list, p, "the first FAT partition");
        if (!list.chain_problem.empty())
            return refused(list.chain_problem);
        return partition_choice{};
    }
    std::string name = "partition " + std::to_string(number);
    for (const partition& p : list.partitions) {
        if (p.number != number)
            continue;
        if (is_empty(p))
            return refused("the partition table holds no " + name);
        if (!is_fat_partition_type(p.type)) {
            const char digits[] = "0123456789ABCDEF";
            return refused(name + " is not a FAT partition (type " + digits[p.type >> 4] +
                           digits[p.type & 0x0F] + "h)");
        }
        return checked(disk, list, p, name);
    }
    if (!list.chain_problem.empty())
        return refused(list.chain_problem);
    return refused("the partition table holds no " + name);
}

} // namespace disks
