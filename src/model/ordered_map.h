#pragma once
// A small string-keyed map that keeps insertion order. The per-day maps of a competition
// (catches, penalties, bonus, substitutes) and a day's draw order are walked in their own
// member order, so a hash map would lose information. Lookups are linear; engines that look
// up often build their own index.

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vb {

// Removes the items at the given positions (ascending, each once) in one pass, however many.
template <class T>
void erasePositions(std::vector<T>& items, const std::vector<size_t>& positions) {
    if (positions.empty()) return;
    auto next = positions.begin();
    size_t kept = *next;
    for (size_t i = *next; i < items.size(); ++i) {
        if (next != positions.end() && *next == i)
            ++next;
        else
            items[kept++] = std::move(items[i]);
    }
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(kept), items.end());
}

template <class V>
class OrderedMap {
  public:
    using value_type = std::pair<std::string, V>;
    using const_iterator = typename std::vector<value_type>::const_iterator;
    using iterator = typename std::vector<value_type>::iterator;

    OrderedMap() = default;
    OrderedMap(std::initializer_list<value_type> items) {
        for (const auto& [key, value] : items) set(key, value);
    }

    // Where the key stands, or end().
    const_iterator position(std::string_view key) const {
        return std::find_if(items_.begin(), items_.end(),
                            [&](const value_type& e) { return e.first == key; });
    }
    const V* find(std::string_view key) const {
        auto it = position(key);
        return it == items_.end() ? nullptr : &it->second;
    }
    V* find(std::string_view key) {
        auto it =
            std::find_if(items_.begin(), items_.end(), [&](const value_type& e) { return e.first == key; });
        return it == items_.end() ? nullptr : &it->second;
    }
    bool contains(std::string_view key) const { return find(key) != nullptr; }

    // Replaces the value in place when the key exists, else appends.
    void set(std::string key, V value) {
        if (V* existing = find(key))
            *existing = std::move(value);
        else
            items_.emplace_back(std::move(key), std::move(value));
    }
    // Adds at the end without looking for the key, for keys known to be new (the members of
    // one JSON object): filling a map with set() compares each key with all before it.
    void append(std::string key, V value) { items_.emplace_back(std::move(key), std::move(value)); }
    // True when the key was there.
    bool erase(std::string_view key) {
        auto it = position(key);
        if (it == items_.end()) return false;
        items_.erase(it);
        return true;
    }
    // Positions as begin() counts them, ascending.
    void erasePositions(const std::vector<size_t>& positions) { vb::erasePositions(items_, positions); }

    size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    void reserve(size_t n) { items_.reserve(n); }
    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }
    iterator begin() { return items_.begin(); }
    iterator end() { return items_.end(); }

    bool operator==(const OrderedMap&) const = default;

  private:
    std::vector<value_type> items_;
};

}  // namespace vb
