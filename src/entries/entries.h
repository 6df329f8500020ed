#pragma once
// A competition record flattened into keyed entries, so that edits by different scorers merge
// whenever they touch different pieces, and the changes between two flattenings.
//
// Keys: meta, rules, draw, team:<id>, angler:<id>, heavy:<id>, day:<n>, catch:<n>:<anglerId>,
// pen:<n>:<anglerId>, tpen:<n>:<teamId>, bonus:<n>:<teamId>, done:<n>:<cardKey>,
// ok:<n>:<anglerId> (checks accepted as entered); change lists may also carry
// `deleted` and rs:<ruleSetId>. Ids are used as they are (they may hold colons and blanks).
// Team, angler and heavy-fish values carry `_o`, their position when the lists are rebuilt.

#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/json.h"
#include "model/record.h"

namespace vb {

struct EntryChange;

// Key → JSON value, in insertion order (a new key goes at the end, a replaced one keeps its
// place). Entries are never null: a null value means the entry is absent. Values are immutable
// and shared, so copying a map or reusing an unchanged value costs no JSON copy.
class EntryMap {
  public:
    using Value = std::shared_ptr<const Json>;

    // Iterates (key, value) pairs in order: `for (const auto& [key, value] : map)`.
    class const_iterator {
      public:
        using Base = std::vector<std::pair<std::string, Value>>::const_iterator;
        using value_type = std::pair<const std::string&, const Json&>;
        using reference = value_type;
        using difference_type = std::ptrdiff_t;
        using iterator_category = std::forward_iterator_tag;

        const_iterator() = default;
        explicit const_iterator(Base it) : it_(it) {}
        value_type operator*() const { return {it_->first, *it_->second}; }
        const_iterator& operator++() {
            ++it_;
            return *this;
        }
        const_iterator operator++(int) {
            auto before = *this;
            ++it_;
            return before;
        }
        bool operator==(const const_iterator&) const = default;

      private:
        Base it_;
    };

    const Json* find(std::string_view key) const;
    bool contains(std::string_view key) const { return find(key) != nullptr; }
    void set(std::string key, Json value) {
        set(std::move(key), std::make_shared<const Json>(std::move(value)));
    }
    void set(std::string key, Value value);
    // True when the key was there.
    bool erase(std::string_view key);

    size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    const_iterator begin() const { return const_iterator(items_.begin()); }
    const_iterator end() const { return const_iterator(items_.end()); }

    friend bool operator==(const EntryMap& a, const EntryMap& b);
    // Reuses the shared values of the map it copies.
    friend EntryMap applyChanges(const EntryMap& map, const std::vector<EntryChange>& changes);

  private:
    std::vector<std::pair<std::string, Value>> items_;
    std::unordered_map<std::string, size_t> index_;  // key → position in items_
};

// One element of a change list; a null value deletes the entry.
struct EntryChange {
    std::string key;
    Json value;
    std::string author;  // who made the change, when the website said; else empty
    std::string time;    // when it was made (ISO 8601), when the website said; else empty

    bool operator==(const EntryChange&) const = default;
};
using ChangeList = std::vector<EntryChange>;

// A change with the time it was made (ISO 8601) and who made it, as queued and sent.
struct SyncEntry {
    std::string key;
    Json value;  // null: deleted
    std::string time;
    std::string author;  // the user's name; empty when unknown

    bool operator==(const SyncEntry&) const = default;
};

// A SyncEntry as stored in the outbox, with its queue position.
struct OutboxEntry {
    std::int64_t seq = 0;
    std::string key;
    Json value;  // null: deleted
    std::string time;
    std::string author;  // empty when unknown

    bool operator==(const OutboxEntry&) const = default;
};

// Flattens a record. Against `previous` (an earlier flattening), items keep their `_o` and new
// items are numbered after every existing one; without it each list is numbered from 0.
EntryMap toEntries(const CompetitionRecord& record, const EntryMap& previous = {});

// The value toEntries(record) gives for `key`, or null when the record has no such entry. Builds
// only that one value (at most one list or day map is searched).
Json entryValue(const CompetitionRecord& record, std::string_view key);

// The competition's own members: all but the lists that flatten into entries of their own
// (teams, anglers, days, drawOrder, heavyFish).
Competition competitionDetails(const Competition& c);

// Rebuilds a record, or nothing when the map has no usable `meta` or `rules` entry. Other
// entries whose values cannot be read are left out; any map is safe to pass.
std::optional<CompetitionRecord> fromEntries(const std::string& id, const EntryMap& map,
                                             const std::string& updatedAt);

// The changes that turn `base` into `next`: changed or new entries in `next`'s order, then
// deletions in `base`'s order. A different `_o` or member order alone is no change.
ChangeList diffEntries(const EntryMap& base, const EntryMap& next);

// A copy of `map` with the changes applied in order (the last change to a key wins).
EntryMap applyChanges(const EntryMap& map, const ChangeList& changes);

// Applies the changes to the record in place: it becomes what fromEntries makes of its flattening
// with the changes applied, updatedAt and the record's own unknown members left as they are.
// Only the pieces the changes name are rebuilt; a list is sorted again only when an item is added
// or its `_o` leaves its position. When the result would have no usable `meta` or `rules`, gives
// false and leaves the record unchanged. The record is expected as fromEntries makes them: ids
// unique in each list, days ascending by distinct numbers from 1.
bool patchRecord(CompetitionRecord& record, const ChangeList& changes);

// Equal for synchronisation: a different top-level `_o` or member order alone is no difference.
bool sameEntryValue(const Json& a, const Json& b);

// An `_o` as entries carry it: a whole number without a fraction, else the number.
Json orderNumber(double value);

struct EntryKey {
    std::string kind;    // text before the first colon
    std::string first;   // id for team/angler/heavy, else the day number text
    std::string second;  // for the others: everything after the second colon

    bool operator==(const EntryKey&) const = default;
};
EntryKey splitEntryKey(std::string_view key);
// The day of a key's day part (`first` of a day, catch, penalty or bonus key) as fromEntries
// reads it: plain decimal digits, at least 1.
std::optional<int> dayNumber(std::string_view text);

// An entry map as a JSON object and back (values that are null are left out). A value that
// is not an object gives nothing.
Json toJson(const EntryMap& map);
std::optional<EntryMap> entryMapFromJson(const Json& value);

}  // namespace vb
