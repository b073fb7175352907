#pragma once

#include <cstdint>

namespace fat {

// Which directory: the root, or a subdirectory by the first cluster of its chain. The root is a
// kind of its own, whatever holds it: on FAT12 and FAT16 an area of fixed size after the FATs,
// on FAT32 the chain from the volume's root cluster. (On disk, a `..` entry that leads to the
// root holds cluster 0, as MS-DOS writes it; an entry that holds FAT32's root cluster names the
// root too.)
class directory_id {
  public:
    directory_id() = default; // the root
    static directory_id root() { return directory_id(); }
    static directory_id subdirectory(uint32_t first_cluster) {
        directory_id id;
        id.root_ = false;
        id.first_cluster_ = first_cluster;
        return id;
    }
    bool is_root() const { return root_; }
    uint32_t first_cluster() const { return first_cluster_; } // a subdirectory's

  private:
    bool root_ = true;
    uint32_t first_cluster_ = 0;
};

} // namespace fat
