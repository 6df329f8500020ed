#pragma once
// Lookup by id for the engines: an open-addressing hash table over a vector, two allocations
// however many ids, because the engines build many indexes per computation and node-based
// maps spent most of the time allocating.

#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

namespace vb {

template <class V>
class IdIndex {
  public:
    using Entry = std::pair<std::string_view, V>;

    IdIndex() = default;
    // The ids must outlive the index. Of a repeated id the first entry is found.
    explicit IdIndex(std::vector<Entry> entries) : entries_(std::move(entries)) {
        std::size_t capacity = 1;
        while (capacity < entries_.size() * 2) capacity <<= 1;
        table_.assign(capacity, kFree);
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            std::size_t slot = home(entries_[i].first);
            while (table_[slot] != kFree && entries_[table_[slot]].first != entries_[i].first)
                slot = next(slot);
            if (table_[slot] == kFree) table_[slot] = static_cast<std::uint32_t>(i);
        }
    }

    const V* find(std::string_view id) const {
        if (entries_.empty()) return nullptr;
        for (std::size_t slot = home(id); table_[slot] != kFree; slot = next(slot))
            if (entries_[table_[slot]].first == id) return &entries_[table_[slot]].second;
        return nullptr;
    }

    V valueOr(std::string_view id, V fallback) const {
        const V* value = find(id);
        return value ? *value : fallback;
    }

  private:
    static constexpr std::uint32_t kFree = UINT32_MAX;

    std::size_t home(std::string_view id) const {
        return std::hash<std::string_view>{}(id) & (table_.size() - 1);
    }
    std::size_t next(std::size_t slot) const { return (slot + 1) & (table_.size() - 1); }

    std::vector<Entry> entries_;
    std::vector<std::uint32_t> table_;  // entry positions; at most half full
};

}  // namespace vb
