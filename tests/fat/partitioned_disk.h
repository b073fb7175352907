// A hard-disk image made as a user makes one: sfdisk writes its MBR and the chain of tables of
// its extended partition, mkfs.fat writes a FAT volume into each partition (--offset), and
// mtools (-i disk@@offset) and fsck.fat -n (on a copy of the partition's sectors) judge each.
#pragma once

#include <cstdint>
#include <string>

#include "fat_image.h"

struct disk_partition {
    uint32_t number; // as Linux numbers them
    uint32_t start;  // sectors of 512 bytes from the disk's start
    uint32_t sectors;
    uint64_t offset() const { return uint64_t{start} * 512; }
};

// Partition 1 a primary FAT16 partition, 2 the extended partition, 5 a logical FAT16 drive in
// it and 6 a logical FAT32 drive (type 0Ch); slots 3 and 4 are empty.
constexpr disk_partition primary_1{1, 64, 8192};
constexpr disk_partition logical_5{5, 8320, 8192};
constexpr disk_partition logical_6{6, 16576, 73728};
constexpr uint32_t extended_start = 8256;
// The sectors of the chain's two tables: before logical 5 and before logical 6.
constexpr uint32_t first_chain_table = extended_start;
constexpr uint32_t second_chain_table = 16575;

class partitioned_disk {
  public:
    partitioned_disk();
    ~partitioned_disk();
    partitioned_disk(const partitioned_disk&) = delete;
    partitioned_disk& operator=(const partitioned_disk&) = delete;

    const std::string& path() const { return path_; }
    const std::string& folder() const { return folder_; }
    // Runs an mtools command on the partition: `arguments` follow "-i disk@@offset".
    tool_result mtools(const disk_partition& p, const std::string& command,
                       const std::string& arguments) const;
    // A host file of `bytes` copied to `dos_name` ("::/TMP/A.TXT") with mcopy.
    void put(const disk_partition& p, const std::string& dos_name, const std::string& bytes) const;
    std::string contents(const disk_partition& p, const std::string& dos_name) const;
    // mdir's names of the partition's root, a line each.
    std::string names(const disk_partition& p) const;
    // fsck.fat -n's verdict on the partition: empty when clean, else what it found.
    std::string fsck_report(const disk_partition& p) const;
    std::string bytes_of(const disk_partition& p) const;
    // A digest of every byte of the disk, to tell that a run left it as it was without holding
    // two copies of it.
    uint64_t digest() const;
    // Overwrites bytes of the disk at `offset` from its start.
    void patch(uint64_t offset, const std::string& bytes) const;
    // Sets the start and length of the entry `slot` (0 to 3) of the table at `table_sector`,
    // as the table counts them.
    void set_entry(uint32_t table_sector, int slot, uint8_t type, uint32_t start,
                   uint32_t count) const;

  private:
    std::string folder_;
    std::string path_;
};
