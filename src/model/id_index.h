#pragma once
// Lookup by id for the engines: an open-addressing hash table over vectors, a few allocations
// however many ids, because the engines build many indexes per computation and node-based
// maps spent most of the time allocating.
//
// The index keeps its own copy of the ids, packed one after another, and a part of each id's
// hash in its table: a lookup then compares against a small, contiguous block instead of
// chasing every id's own heap block, which is what made lookups slow in large competitions.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vb {

// Texts kept one after another in one block: reading many of them touches one contiguous
// region instead of each text's own heap block.
class PackedTexts {
  public:
    void reserve(std::size_t count, std::size_t textSize) {
        ends_.reserve(count);
        text_.reserve(textSize);
    }
    void push_back(std::string_view text) {
        text_.append(text);
        ends_.push_back(text_.size());
    }
    std::string_view operator[](std::size_t i) const {
        const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
        return std::string_view(text_).substr(begin, ends_[i] - begin);
    }

  private:
    std::string text_;
    std::vector<std::size_t> ends_;  // where each text ends in text_
};

// A hash for ids, cheaper than std::hash on texts of UUID length: eight bytes a step, each
// mixed in by a multiply. The engines hash every slot's id on every computation.
struct IdHash {
    std::size_t operator()(std::string_view id) const noexcept {
        std::uint64_t hash = 0x9E3779B97F4A7C15ull ^ id.size();
        const char* at = id.data();
        std::size_t left = id.size();
        for (; left > 8; left -= 8, at += 8) hash = mix(hash, word(at, 8));
        // The last eight bytes in one read, overlapping what went before, when the id has them.
        if (id.size() >= 8)
            hash = mix(hash, word(id.data() + id.size() - 8, 8));
        else if (left > 0)
            hash = mix(hash, word(at, left));
        return hash ^ (hash >> 32);
    }

  private:
    static std::uint64_t word(const char* at, std::size_t size) {
        std::uint64_t value = 0;
        std::memcpy(&value, at, size);
        return value;
    }
    static std::uint64_t mix(std::uint64_t hash, std::uint64_t value) {
        hash = (hash ^ value) * 0xBF58476D1CE4E5B9ull;
        return hash ^ (hash >> 29);
    }
};

template <class V>
class IdIndex {
  public:
    using Entry = std::pair<std::string_view, V>;

    IdIndex() = default;
    // Of a repeated id the first entry is found.
    explicit IdIndex(const std::vector<Entry>& entries) {
        std::size_t capacity = 1;
        while (capacity < entries.size() * 2) capacity <<= 1;
        table_.assign(capacity, Bucket{});
        std::size_t textSize = 0;
        for (const Entry& entry : entries) textSize += entry.first.size();
        text_.reserve(textSize);
        stored_.reserve(entries.size());
        for (const auto& [id, value] : entries) {
            const std::size_t hash = IdHash{}(id);
            std::size_t bucket = hash & (table_.size() - 1);
            while (table_[bucket].entry != kFree && !holds(table_[bucket], hash, id)) bucket = next(bucket);
            if (table_[bucket].entry != kFree) continue;
            table_[bucket] = {static_cast<std::uint32_t>(stored_.size()), tagOf(hash)};
            stored_.push_back({text_.size(), id.size(), value});
            text_.append(id);
        }
    }

    const V* find(std::string_view id) const {
        if (stored_.empty()) return nullptr;
        const std::size_t hash = IdHash{}(id);
        for (std::size_t bucket = hash & (table_.size() - 1); table_[bucket].entry != kFree;
             bucket = next(bucket))
            if (holds(table_[bucket], hash, id)) return &stored_[table_[bucket].entry].value;
        return nullptr;
    }

    // The number of distinct ids.
    std::size_t size() const { return stored_.size(); }

    V valueOr(std::string_view id, V fallback) const {
        const V* value = find(id);
        return value ? *value : fallback;
    }

  private:
    static constexpr std::uint32_t kFree = UINT32_MAX;

    struct Bucket {
        std::uint32_t entry = kFree;  // position in stored_
        std::uint32_t tag = 0;        // high bits of the id's hash
    };

    // An id's place in text_ beside its value: a lookup reads both from one place.
    struct Stored {
        std::size_t begin = 0;
        std::size_t size = 0;
        V value;
    };

    static std::uint32_t tagOf(std::size_t hash) { return static_cast<std::uint32_t>(hash >> 32); }

    bool holds(const Bucket& bucket, std::size_t hash, std::string_view id) const {
        if (bucket.tag != tagOf(hash)) return false;
        const Stored& stored = stored_[bucket.entry];
        return stored.size == id.size() &&
               (id.empty() || std::memcmp(text_.data() + stored.begin, id.data(), id.size()) == 0);
    }

    std::size_t next(std::size_t bucket) const { return (bucket + 1) & (table_.size() - 1); }

    std::string text_;            // the ids one after another
    std::vector<Stored> stored_;  // by entry
    std::vector<Bucket> table_;   // at most half full
};

}  // namespace vb
