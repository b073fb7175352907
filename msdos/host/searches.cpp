/*
 * Keeps searches in a ring of slots. The bytes that keep writes into the area are all that of
 * needs to find one again.
 */
#include "host/searches.h"

#include "little_endian.h"

namespace {

// In the transfer area: the slot (1 and up; 0 for none), then the tag.
constexpr size_t slot_field = 0;
constexpr size_t tag_field = 1;

} // namespace

void search_table::keep(char* area, std::unique_ptr<file_search> search) {
    // Tag 1 takes slot 1, written as 2; tag 17 takes slot 1 again and destroys the search there.
    int slot = static_cast<int>(++last_tag_ % slots);
    kept_[slot] = kept_search{std::move(search), last_tag_};
    area[slot_field] = static_cast<char>(slot + 1);
    put_little_endian_long(reinterpret_cast<uint8_t*>(area + tag_field), last_tag_);
}

file_search* search_table::of(const char* area) {
    int slot = static_cast<uint8_t>(area[slot_field]) - 1;
    if (slot < 0 || slot >= slots)
        return nullptr;
    kept_search& kept = kept_[slot];
    if (kept.search == nullptr ||
        kept.tag != little_endian_long(reinterpret_cast<const uint8_t*>(area + tag_field)))
        return nullptr;
    return kept.search.get();
}

void search_table::reset() {
    // last_tag_ counts on, so areas filled earlier do not match later searches.
    for (kept_search& kept : kept_)
        kept = kept_search{};
}
