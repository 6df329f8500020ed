#include "entries/entries.h"

#include <unicode/coll.h>
#include <unicode/locid.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <map>
#include <memory>
#include <type_traits>

namespace vb {

// ---- EntryMap -------------------------------------------------------------------------------

const Json* EntryMap::find(std::string_view key) const {
    auto it = index_.find(std::string(key));
    return it == index_.end() ? nullptr : items_[it->second].second.get();
}

void EntryMap::set(std::string key, Value value) {
    auto [it, inserted] = index_.try_emplace(key, items_.size());
    if (inserted)
        items_.emplace_back(std::move(key), std::move(value));
    else
        items_[it->second].second = std::move(value);
}

bool EntryMap::erase(std::string_view key) {
    auto it = index_.find(std::string(key));
    if (it == index_.end()) return false;
    const size_t position = it->second;
    index_.erase(it);
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(position));
    for (size_t i = position; i < items_.size(); ++i) index_[items_[i].first] = i;
    return true;
}

bool operator==(const EntryMap& a, const EntryMap& b) {
    return std::equal(a.items_.begin(), a.items_.end(), b.items_.begin(), b.items_.end(),
                      [](const auto& x, const auto& y) {
                          return x.first == y.first && (x.second == y.second || *x.second == *y.second);
                      });
}

Json toJson(const EntryMap& map) {
    Json object = Json::object();
    for (const auto& [key, value] : map) object[key] = value;
    return object;
}

std::optional<EntryMap> entryMapFromJson(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    EntryMap map;
    for (auto it = value.begin(); it != value.end(); ++it)
        if (!it.value().is_null()) map.set(it.key(), it.value());
    return map;
}

namespace {

constexpr const char* kOrder = "_o";

// The competition's lists that flatten into entries of their own rather than into `meta`.
const char* const kEntryLists[] = {"teams", "anglers", "days", "drawOrder", "heavyFish"};

// A day's maps: their members and the kinds of key their entries have, in flattening order.
const char* const kDayMaps[] = {"catches",   "anglerPenalties", "teamPenalties",
                                "teamBonus", "cardsDone",       "acceptedChecks"};
const char* const kDayMapKinds[] = {"catch", "pen", "tpen", "bonus", "done", "ok"};
constexpr size_t kDayMapCount = std::size(kDayMaps);

bool isDayMap(std::string_view member) {
    return std::find(std::begin(kDayMaps), std::end(kDayMaps), member) != std::end(kDayMaps);
}

// The day map whose entries have this kind of key, or nothing.
std::optional<size_t> dayMapOfKind(std::string_view kind) {
    for (size_t m = 0; m < kDayMapCount; ++m)
        if (kind == kDayMapKinds[m]) return m;
    return std::nullopt;
}

// Calls f(map, m) for the day's maps in the order of kDayMaps; `Day` may be const.
template <class Day, class F>
void forEachDayMap(Day& day, F&& f) {
    f(day.catches, 0);
    f(day.anglerPenalties, 1);
    f(day.teamPenalties, 2);
    f(day.teamBonus, 3);
    f(day.cardsDone, 4);
    f(day.acceptedChecks, 5);
}

// The `_o` of an entry value when it is a finite number.
std::optional<double> orderOf(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    auto it = value.find(kOrder);
    return it == value.end() ? std::nullopt : finiteNumber(*it);
}

// Text comparison as a user expects it (and as the other clients sort ids).
int compareLocale(const std::string& a, const std::string& b) {
    static const std::unique_ptr<icu::Collator> collator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(icu::Locale::getRoot(), status));
        return U_SUCCESS(status) ? std::move(c) : nullptr;
    }();
    if (!collator) return a.compare(b);
    UErrorCode status = U_ZERO_ERROR;
    UCollationResult r = collator->compareUTF8(a, b, status);
    if (U_FAILURE(status)) return a.compare(b);
    return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
}

// A day number of a key exactly as toEntries writes it (any int, no leading zeros).
std::optional<int> writtenDayNumber(std::string_view text) {
    int n = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size() || std::to_string(n) != text)
        return std::nullopt;
    return n;
}

template <class T>
struct OrderedItem {
    double order;
    std::string id;  // from the key
    T value;
};

// Sorted by `_o`, ties by id, equal ones as they came; the values only.
template <class T>
std::vector<T> inOrder(std::vector<OrderedItem<T>> items) {
    std::stable_sort(items.begin(), items.end(), [](const OrderedItem<T>& a, const OrderedItem<T>& b) {
        if (a.order != b.order) return a.order < b.order;
        return compareLocale(a.id, b.id) < 0;
    });
    std::vector<T> values;
    values.reserve(items.size());
    for (auto& item : items) values.push_back(std::move(item.value));
    return values;
}

// ---- Reading entry values -------------------------------------------------------------------

// A team, angler or heavy-fish value with its order (0 when missing), or nothing.
template <class T>
std::optional<OrderedItem<T>> readItem(std::string id, const Json& value) {
    if (!value.is_object()) return std::nullopt;
    Json item = value;
    item.erase(kOrder);
    auto parsed = fromJson<T>(item);
    if (!parsed) return std::nullopt;
    return OrderedItem<T>{orderOf(value).value_or(0), std::move(id), std::move(*parsed)};
}

// A member of a day map: a catch, a penalty or a bonus.
template <class V>
std::optional<V> readDayMember(const Json& value);
template <>
std::optional<CatchEntry> readDayMember(const Json& value) {
    auto entry = fromJson<CatchEntry>(value);
    if (!entry) return std::nullopt;
    return std::move(*entry);
}
template <>
std::optional<double> readDayMember(const Json& value) {
    return finiteNumber(value);
}
template <>
std::optional<bool> readDayMember(const Json& value) {
    if (!value.is_boolean()) return std::nullopt;
    return value.get<bool>();
}
template <>
std::optional<OrderedMap<double>> readDayMember(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    OrderedMap<double> members;
    for (auto it = value.begin(); it != value.end(); ++it) {
        auto number = finiteNumber(it.value());
        if (!number) return std::nullopt;
        members.append(it.key(), *number);
    }
    return members;
}

template <class V>
Json dayMemberJson(const V& value) {
    if constexpr (std::is_same_v<V, CatchEntry>) {
        return toJson(value);
    } else if constexpr (std::is_same_v<V, OrderedMap<double>>) {
        Json members = Json::object();
        for (const auto& [key, number] : value) members[key] = number;
        return members;
    } else
        return value;
}

// The members of a day:<n> value read as a day of that number without its maps.
std::optional<CompetitionDay> dayHeader(int n, const Json& value) {
    if (!value.is_object()) return std::nullopt;
    Json day = {{"day", n}, {"subZones", Json::array()}};
    for (auto it = value.begin(); it != value.end(); ++it)
        if (it.key() != "day" && !isDayMap(it.key())) day[it.key()] = it.value();
    for (const char* map : kDayMaps) day[map] = Json::object();
    auto parsed = fromJson<CompetitionDay>(day);
    if (!parsed) return std::nullopt;
    return std::move(*parsed);
}

// What `meta` gives: the record's name and creation time, and the competition's own members
// (its lists empty).
struct RecordHeader {
    std::string name;
    std::string createdAt;
    Competition details;
};

std::optional<RecordHeader> readMeta(const Json& meta) {
    if (!meta.is_object()) return std::nullopt;
    auto name = meta.find("name");
    auto createdAt = meta.find("createdAt");
    if (name == meta.end() || !name->is_string() || createdAt == meta.end() || !createdAt->is_string())
        return std::nullopt;
    Json body = Json::object();
    body["name"] = *name;
    if (auto details = meta.find("competition"); details != meta.end() && details->is_object())
        for (auto it = details->begin(); it != details->end(); ++it) body[it.key()] = it.value();
    for (const char* list : kEntryLists) body.erase(list);
    auto details = fromJson<Competition>(body);
    if (!details) return std::nullopt;
    return RecordHeader{name->get<std::string>(), createdAt->get<std::string>(), std::move(*details)};
}

// The draw, when it is a list of readable day orders.
std::optional<std::vector<DayDrawOrder>> readDraw(const Json& draw) {
    if (!draw.is_array()) return std::nullopt;
    std::vector<DayDrawOrder> order;
    for (const auto& dayOrder : draw) {
        auto parsed = fromJson<DayDrawOrder>(dayOrder);
        if (!parsed) return std::nullopt;
        order.push_back(std::move(*parsed));
    }
    return order;
}

// What the entries of one day number contribute, gathered in any order.
struct DayParts {
    std::optional<CompetitionDay> header;  // from day:<n>, maps empty
    OrderedMap<CatchEntry> catches;
    OrderedMap<double> anglerPenalties;
    OrderedMap<double> teamPenalties;
    OrderedMap<bool> teamBonus;
    OrderedMap<bool> cardsDone;
    OrderedMap<OrderedMap<double>> acceptedChecks;
};

}  // namespace

Json orderNumber(double value) {
    if (std::abs(value) < 9007199254740992.0 && value == std::floor(value))
        return static_cast<std::int64_t>(value);
    return value;
}

// Most unchanged values are equal member by member, which spares printing them; only a
// difference needs the canonical texts.
bool sameEntryValue(const Json& a, const Json& b) {
    if (!a.is_object() || !b.is_object()) return a == b || canonicalJson(a) == canonicalJson(b);
    auto ia = a.begin(), ib = b.begin();
    auto skipOrder = [](auto& it, const Json& object) {
        if (it != object.end() && it.key() == kOrder) ++it;
    };
    bool equal = true;
    for (;;) {
        skipOrder(ia, a);
        skipOrder(ib, b);
        if (ia == a.end() || ib == b.end()) {
            equal = ia == a.end() && ib == b.end();
            break;
        }
        if (ia.key() != ib.key() || ia.value() != ib.value()) {
            equal = false;
            break;
        }
        ++ia;
        ++ib;
    }
    if (equal) return true;
    Json x = a, y = b;
    x.erase(kOrder);
    y.erase(kOrder);
    return canonicalJson(x) == canonicalJson(y);
}

std::optional<int> dayNumber(std::string_view text) {
    int n = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || n < 1) return std::nullopt;
    return n;
}


// ---- Flattening -----------------------------------------------------------------------------

// A member added to Competition must be added here, or it would not travel.
Competition competitionDetails(const Competition& c) {
    Competition details;
    details.name = c.name;
    details.section = c.section;
    details.division = c.division;
    details.level = c.level;
    details.venue = c.venue;
    details.dates = c.dates;
    details.timeZone = c.timeZone;
    details.organisers = c.organisers;
    details.officials = c.officials;
    details.publish = c.publish;
    details.extra = c.extra;
    return details;
}

namespace {

Json metaJson(const CompetitionRecord& record) {
    Json details = toJson(competitionDetails(record.competition));
    for (const char* list : kEntryLists) details.erase(list);
    return Json{{"name", record.name}, {"createdAt", record.createdAt}, {"competition", std::move(details)}};
}

// A day without its maps; likewise a member added to CompetitionDay must be added here.
CompetitionDay dayHeaderOf(const CompetitionDay& d) {
    CompetitionDay header;
    header.day = d.day;
    header.subZones = d.subZones;
    header.substitutes = d.substitutes;
    header.extra = d.extra;
    return header;
}

// `day` first, then `subZones`, `substitutes` and whatever else the day carries.
Json dayHeaderJson(const CompetitionDay& d) {
    Json full = toJson(dayHeaderOf(d));
    Json header = Json::object();
    for (const char* member : {"day", "subZones", "substitutes"})
        if (auto it = full.find(member); it != full.end()) header[member] = std::move(*it);
    for (auto it = full.begin(); it != full.end(); ++it)
        if (!header.contains(it.key()) && !isDayMap(it.key())) header[it.key()] = std::move(it.value());
    return header;
}

Json drawJson(const std::vector<DayDrawOrder>& drawOrder) {
    Json draw = Json::array();
    for (const auto& day : drawOrder) draw.push_back(toJson(day));
    return draw;
}

template <class T>
Json itemJson(const T& item, Json order) {
    Json value = toJson(item);
    value[kOrder] = std::move(order);
    return value;
}

}  // namespace

EntryMap toEntries(const CompetitionRecord& record, const EntryMap& previous) {
    const Competition& c = record.competition;
    EntryMap map;
    map.set("meta", metaJson(record));
    map.set("rules", record.rules.json());
    if (c.drawOrder) map.set("draw", drawJson(*c.drawOrder));

    double nextOrder = -1;
    for (const auto& [key, value] : previous) nextOrder = std::max(nextOrder, orderOf(value).value_or(-1));
    nextOrder += 1;

    auto addList = [&](const auto& items, const std::string& prefix) {
        for (size_t i = 0; i < items.size(); ++i) {
            std::string key = prefix + items[i].id;
            Json order;
            const Json* before = previous.find(key);
            if (auto kept = before ? orderOf(*before) : std::nullopt)
                order = orderNumber(*kept);
            else if (!previous.empty())
                order = orderNumber(nextOrder++);
            else
                order = static_cast<std::int64_t>(i);
            map.set(std::move(key), itemJson(items[i], std::move(order)));
        }
    };
    addList(c.teams, "team:");
    addList(c.anglers, "angler:");
    addList(c.heavyFish, "heavy:");

    for (const auto& day : c.days) {
        const std::string n = std::to_string(day.day);
        map.set("day:" + n, dayHeaderJson(day));
        forEachDayMap(day, [&](const auto& members, size_t m) {
            for (const auto& [id, value] : members)
                map.set(std::string(kDayMapKinds[m]) + ":" + n + ":" + id, dayMemberJson(value));
        });
    }
    return map;
}

namespace {

// The flattened value of the item with that id, numbered by position. Of repeated ids the
// flattening keeps the last.
template <class T>
Json listEntryValue(const std::vector<T>& items, std::string_view id) {
    for (size_t i = items.size(); i-- > 0;)
        if (items[i].id == id) return itemJson(items[i], static_cast<std::int64_t>(i));
    return Json();
}

}  // namespace

Json entryValue(const CompetitionRecord& record, std::string_view key) {
    const Competition& c = record.competition;
    if (key == "meta") return metaJson(record);
    if (key == "rules") return record.rules.json();
    if (key == "draw") return c.drawOrder ? drawJson(*c.drawOrder) : Json();
    const size_t colon = key.find(':');
    if (colon == std::string_view::npos) return Json();
    const std::string_view kind = key.substr(0, colon), rest = key.substr(colon + 1);
    if (kind == "team") return listEntryValue(c.teams, rest);
    if (kind == "angler") return listEntryValue(c.anglers, rest);
    if (kind == "heavy") return listEntryValue(c.heavyFish, rest);

    // day:<n>, or <kind>:<n>:<id> for a member of a day map. Of repeated day numbers the
    // flattening keeps the last day's value.
    const size_t second = rest.find(':');
    const auto n = writtenDayNumber(rest.substr(0, second));
    if (!n) return Json();
    if (kind == "day") {
        if (second != std::string_view::npos) return Json();
        for (auto day = c.days.rbegin(); day != c.days.rend(); ++day)
            if (day->day == *n) return dayHeaderJson(*day);
        return Json();
    }
    const auto map = dayMapOfKind(kind);
    if (!map || second == std::string_view::npos) return Json();
    const std::string_view id = rest.substr(second + 1);
    Json value;
    for (auto day = c.days.rbegin(); day != c.days.rend() && value.is_null(); ++day) {
        if (day->day != *n) continue;
        forEachDayMap(*day, [&](const auto& members, size_t m) {
            if (m != *map) return;
            if (const auto* member = members.find(id)) value = dayMemberJson(*member);
        });
    }
    return value;
}

EntryKey splitEntryKey(std::string_view key) {
    EntryKey parts;
    size_t colon = key.find(':');
    parts.kind = std::string(key.substr(0, colon));
    if (colon == std::string_view::npos) return parts;
    std::string_view rest = key.substr(colon + 1);
    if (parts.kind == "team" || parts.kind == "angler" || parts.kind == "heavy") {
        parts.first = std::string(rest);
        return parts;
    }
    size_t second = rest.find(':');
    parts.first = std::string(rest.substr(0, second));
    if (second != std::string_view::npos) parts.second = std::string(rest.substr(second + 1));
    return parts;
}

std::optional<CompetitionRecord> fromEntries(const std::string& id, const EntryMap& map,
                                             const std::string& updatedAt) {
    const Json* metaValue = map.find("meta");
    const Json* rulesValue = map.find("rules");
    if (!metaValue || !rulesValue) return std::nullopt;
    auto meta = readMeta(*metaValue);
    if (!meta) return std::nullopt;
    auto rules = ruleSetFromJson(*rulesValue);
    if (!rules) return std::nullopt;

    std::vector<OrderedItem<Team>> teams;
    std::vector<OrderedItem<Angler>> anglers;
    std::vector<OrderedItem<HeavyFishEntry>> heavyFish;
    std::map<int, DayParts> days;
    auto collect = [](auto& into, const EntryKey& key, const Json& value) {
        using T = decltype(into.front().value);
        if (auto item = readItem<T>(key.first, value)) into.push_back(std::move(*item));
    };
    for (const auto& [key, value] : map) {
        if (value.is_null()) continue;
        EntryKey k = splitEntryKey(key);
        if (k.kind == "team") {
            collect(teams, k, value);
        } else if (k.kind == "angler") {
            collect(anglers, k, value);
        } else if (k.kind == "heavy") {
            collect(heavyFish, k, value);
        } else if (k.kind == "day" || dayMapOfKind(k.kind)) {
            auto n = dayNumber(k.first);
            if (!n) continue;
            // Only a readable entry makes its day: an unreadable header is left out, and the
            // day's catches still make the day.
            if (k.kind == "day") {
                if (auto header = dayHeader(*n, value)) days[*n].header = std::move(header);
            } else if (k.kind == "catch") {
                if (auto entry = readDayMember<CatchEntry>(value))
                    days[*n].catches.set(k.second, std::move(*entry));
            } else if (k.kind == "pen") {
                if (auto points = readDayMember<double>(value))
                    days[*n].anglerPenalties.set(k.second, *points);
            } else if (k.kind == "tpen") {
                if (auto points = readDayMember<double>(value)) days[*n].teamPenalties.set(k.second, *points);
            } else if (k.kind == "bonus") {
                if (auto earned = readDayMember<bool>(value)) days[*n].teamBonus.set(k.second, *earned);
            } else if (k.kind == "done") {
                if (auto done = readDayMember<bool>(value)) days[*n].cardsDone.set(k.second, *done);
            } else if (auto accepted = readDayMember<OrderedMap<double>>(value)) {
                days[*n].acceptedChecks.set(k.second, std::move(*accepted));
            }
        }
    }

    Competition c = std::move(meta->details);
    c.teams = inOrder(std::move(teams));
    c.anglers = inOrder(std::move(anglers));
    c.heavyFish = inOrder(std::move(heavyFish));
    for (auto& [n, parts] : days) {
        CompetitionDay day = parts.header ? std::move(*parts.header) : CompetitionDay{};
        day.day = n;
        day.catches = std::move(parts.catches);
        day.anglerPenalties = std::move(parts.anglerPenalties);
        day.teamPenalties = std::move(parts.teamPenalties);
        day.teamBonus = std::move(parts.teamBonus);
        day.cardsDone = std::move(parts.cardsDone);
        day.acceptedChecks = std::move(parts.acceptedChecks);
        c.days.push_back(std::move(day));
    }
    if (const Json* draw = map.find("draw")) c.drawOrder = readDraw(*draw);

    CompetitionRecord record;
    record.id = id;
    record.name = std::move(meta->name);
    record.createdAt = std::move(meta->createdAt);
    record.updatedAt = updatedAt;
    record.rules = std::move(*rules);
    record.competition = std::move(c);
    return record;
}

// ---- Patching -------------------------------------------------------------------------------

namespace {

// What applyChanges leaves of one key of a change list.
struct KeyOutcome {
    const Json* value = nullptr;  // the last value set; null: the key ends removed
    bool removedFirst = false;    // a removal came before that value: an old entry lost its place
    size_t setAt = 0;             // the change that set it since the last removal: its place when new
};

// A key that names a piece of a list or a day. Besides the key toEntries makes for the piece,
// others may name it (catch:01:x and catch:1:x, day:1:x and day:1); only that key can be in the
// flattening of the record.
struct Touch {
    bool flattened;
    KeyOutcome outcome;
};

// Where the entry of a touch stands in the changed map: 0 for the place the piece's entry has in
// the flattening, else after all of those, in the order the changes added them.
size_t placeOf(const Touch& touch, bool existed) {
    return touch.flattened && existed && !touch.outcome.removedFirst ? 0 : touch.outcome.setAt + 1;
}

// What the entries that name one piece give when fromEntries meets them in map order, skipping
// those it cannot read: the place of the first readable one and the value of the last.
template <class V>
struct Resolved {
    size_t place;
    std::optional<V> value;  // nothing: the piece keeps its own value
};

template <class V, class Read>
std::optional<Resolved<V>> resolve(const std::vector<Touch>& touches, bool existed, Read read) {
    std::vector<std::pair<size_t, const Json*>> met;  // place, value (null: the piece's own)
    bool ownTouched = false;
    for (const Touch& touch : touches) {
        ownTouched |= touch.flattened;
        if (touch.outcome.value) met.emplace_back(placeOf(touch, existed), touch.outcome.value);
    }
    if (existed && !ownTouched) met.emplace_back(0, nullptr);
    std::sort(met.begin(), met.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::optional<Resolved<V>> resolved;
    for (const auto& [place, json] : met) {
        std::optional<V> value;
        if (json) {
            value = read(*json);
            if (!value) continue;
        }
        if (!resolved) resolved = Resolved<V>{place, std::nullopt};
        resolved->value = std::move(value);
    }
    return resolved;
}

// Where each id stands among `count` items (idAt(i) is the i-th one's), or nothing. A few ids
// are looked for one by one; for many, the items are indexed once.
template <class IdAt>
std::vector<std::optional<size_t>> positionsOf(size_t count, IdAt idAt,
                                               const std::vector<std::string_view>& ids) {
    std::vector<std::optional<size_t>> positions(ids.size());
    if (ids.size() <= 8) {
        for (size_t k = 0; k < ids.size(); ++k)
            for (size_t i = 0; i < count && !positions[k]; ++i)
                if (idAt(i) == ids[k]) positions[k] = i;
        return positions;
    }
    std::unordered_map<std::string_view, size_t> index;
    index.reserve(count);
    for (size_t i = 0; i < count; ++i) index.try_emplace(idAt(i), i);
    for (size_t k = 0; k < ids.size(); ++k)
        if (auto it = index.find(ids[k]); it != index.end()) positions[k] = it->second;
    return positions;
}

struct ListTouch {
    std::string id;  // from the key
    Touch touch;
};

// Every list key is an item of its own. The list is sorted again only when an item is added or
// gets an order other than its position; otherwise the items stay where they are.
template <class T>
void patchList(std::vector<T>& items, const std::vector<ListTouch>& touches) {
    std::vector<std::string_view> ids;
    for (const ListTouch& t : touches) ids.push_back(t.id);
    const auto positions = positionsOf(
        items.size(), [&](size_t i) { return std::string_view(items[i].id); }, ids);

    std::vector<size_t> dropped;
    std::vector<std::pair<size_t, OrderedItem<T>>> replaced, added;  // by position, by place
    bool resort = false;
    for (size_t k = 0; k < touches.size(); ++k) {
        const Touch& touch = touches[k].touch;
        const std::optional<size_t> at = touch.flattened ? positions[k] : std::nullopt;
        if (!touch.outcome.value) {
            if (at) dropped.push_back(*at);
            continue;
        }
        auto item = readItem<T>(touches[k].id, *touch.outcome.value);
        const size_t place = placeOf(touch, at.has_value());
        if (place == 0) {
            if (!item) {
                dropped.push_back(*at);
                continue;
            }
            resort |= item->order != static_cast<double>(*at);
            replaced.emplace_back(*at, std::move(*item));
            continue;
        }
        if (at) dropped.push_back(*at);
        if (item) {
            added.emplace_back(place, std::move(*item));
            resort = true;
        }
    }
    std::sort(dropped.begin(), dropped.end());
    auto byFirst = [](const auto& a, const auto& b) { return a.first < b.first; };
    if (!resort) {
        for (auto& [at, item] : replaced) items[at] = std::move(item.value);
        erasePositions(items, dropped);
        return;
    }

    // The items in map order, each with its order: the flattening numbers them by position.
    std::sort(replaced.begin(), replaced.end(), byFirst);
    std::sort(added.begin(), added.end(), byFirst);
    std::vector<OrderedItem<T>> all;
    all.reserve(items.size() + added.size());
    auto drop = dropped.begin();
    auto replace = replaced.begin();
    for (size_t i = 0; i < items.size(); ++i) {
        if (drop != dropped.end() && *drop == i) {
            ++drop;
        } else if (replace != replaced.end() && replace->first == i) {
            all.push_back(std::move(replace->second));
            ++replace;
        } else {
            all.push_back({static_cast<double>(i), items[i].id, std::move(items[i])});
        }
    }
    for (auto& [place, item] : added) all.push_back(std::move(item));
    items = inOrder(std::move(all));
}

// The touches of one day map, by member id.
using MemberTouches = std::map<std::string, std::vector<Touch>>;

// A member keeps its place unless its entry was added anew; added members go to the end, in
// the order their entries were added.
template <class V>
void patchDayMap(OrderedMap<V>& members, const MemberTouches& touched) {
    if (touched.empty()) return;
    std::vector<std::string_view> ids;
    for (const auto& [id, touches] : touched) ids.push_back(id);
    const auto positions = positionsOf(
        members.size(), [&](size_t i) { return std::string_view((members.begin() + i)->first); }, ids);

    std::vector<size_t> dropped;
    std::vector<std::pair<size_t, std::pair<std::string, V>>> added;  // by place
    size_t k = 0;
    for (const auto& [id, touches] : touched) {
        const std::optional<size_t> at = positions[k++];
        auto resolved = resolve<V>(touches, at.has_value(), readDayMember<V>);
        if (resolved && resolved->place == 0) {
            if (resolved->value) (members.begin() + *at)->second = std::move(*resolved->value);
            continue;
        }
        if (at) dropped.push_back(*at);
        if (resolved) added.push_back({resolved->place, {id, std::move(*resolved->value)}});
    }
    std::sort(dropped.begin(), dropped.end());
    members.erasePositions(dropped);
    std::sort(added.begin(), added.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [place, member] : added) members.append(std::move(member.first), std::move(member.second));
}

struct DayTouches {
    std::vector<Touch> header;
    std::array<MemberTouches, kDayMapCount> members;  // in the order of kDayMaps
};

// The day's header replaced, its maps kept.
void replaceHeader(CompetitionDay& day, CompetitionDay header) {
    header.catches = std::move(day.catches);
    header.anglerPenalties = std::move(day.anglerPenalties);
    header.teamPenalties = std::move(day.teamPenalties);
    header.teamBonus = std::move(day.teamBonus);
    header.cardsDone = std::move(day.cardsDone);
    header.acceptedChecks = std::move(day.acceptedChecks);
    day = std::move(header);
}

// A day exists while a readable entry of its number does; without a readable header it has an
// empty one. Days stay in ascending order.
void patchDays(std::vector<CompetitionDay>& days, const std::map<int, DayTouches>& touched) {
    for (const auto& numbered : touched) {
        const int n = numbered.first;
        const DayTouches& touches = numbered.second;  // plain names: lambdas may not capture bindings
        auto it = std::lower_bound(days.begin(), days.end(), n,
                                   [](const CompetitionDay& day, int number) { return day.day < number; });
        const bool existed = it != days.end() && it->day == n;
        CompetitionDay added;
        added.day = n;
        CompetitionDay& day = existed ? *it : added;
        auto header = resolve<CompetitionDay>(touches.header, existed,
                                              [n](const Json& value) { return dayHeader(n, value); });
        if (header && header->value) {
            replaceHeader(day, std::move(*header->value));
        } else if (!header && existed) {
            CompetitionDay empty;
            empty.day = n;
            replaceHeader(day, std::move(empty));
        }
        forEachDayMap(day, [&](auto& members, size_t m) { patchDayMap(members, touches.members[m]); });
        const bool kept = header || !day.catches.empty() || !day.anglerPenalties.empty() ||
                          !day.teamPenalties.empty() || !day.teamBonus.empty() || !day.cardsDone.empty() ||
                          !day.acceptedChecks.empty();
        if (existed && !kept)
            days.erase(it);
        else if (!existed && kept)
            days.insert(it, std::move(added));
    }
}

// The competition's own members replaced, its lists kept.
void replaceDetails(Competition& c, Competition details) {
    details.teams = std::move(c.teams);
    details.anglers = std::move(c.anglers);
    details.days = std::move(c.days);
    details.drawOrder = std::move(c.drawOrder);
    details.heavyFish = std::move(c.heavyFish);
    c = std::move(details);
}

}  // namespace

bool patchRecord(CompetitionRecord& record, const ChangeList& changes) {
    std::unordered_map<std::string_view, KeyOutcome> outcomes;
    std::vector<std::string_view> keys;  // in the order first named
    for (size_t i = 0; i < changes.size(); ++i) {
        auto [it, added] = outcomes.try_emplace(changes[i].key);
        if (added) keys.push_back(changes[i].key);
        KeyOutcome& outcome = it->second;
        if (changes[i].value.is_null()) {
            outcome.value = nullptr;
            outcome.removedFirst = true;
        } else {
            if (!outcome.value) outcome.setAt = i;
            outcome.value = &changes[i].value;
        }
    }

    // Sorted out and read first: an unusable header or rule set leaves the record untouched.
    std::optional<RecordHeader> meta;
    std::optional<RuleSet> rules;
    std::optional<KeyOutcome> draw;
    std::vector<ListTouch> teams, anglers, heavyFish;
    std::map<int, DayTouches> days;
    for (std::string_view key : keys) {
        const KeyOutcome& outcome = outcomes.at(key);
        if (key == "meta") {
            if (outcome.value) meta = readMeta(*outcome.value);
            if (!meta) return false;
            continue;
        }
        if (key == "rules") {
            if (!outcome.value) return false;
            auto read = ruleSetFromJson(*outcome.value);
            if (!read) return false;
            rules = std::move(*read);
            continue;
        }
        if (key == "draw") {
            draw = outcome;
            continue;
        }
        EntryKey k = splitEntryKey(key);
        const bool hasId = key.find(':') != std::string_view::npos;
        if (k.kind == "team" || k.kind == "angler" || k.kind == "heavy") {
            auto& list = k.kind == "team" ? teams : k.kind == "angler" ? anglers : heavyFish;
            list.push_back({std::move(k.first), {hasId, outcome}});
            continue;
        }
        const auto map = dayMapOfKind(k.kind);
        if (k.kind != "day" && !map) continue;  // meta:x, deleted, rs:<id> and unknown kinds
        const auto n = dayNumber(k.first);
        if (!n) continue;
        std::string flattened = k.kind + ":" + std::to_string(*n);
        if (!map) {
            days[*n].header.push_back({key == flattened, outcome});
        } else {
            flattened += ":" + k.second;
            days[*n].members[*map][k.second].push_back({key == flattened, outcome});
        }
    }

    Competition& c = record.competition;
    if (meta) {
        record.name = std::move(meta->name);
        record.createdAt = std::move(meta->createdAt);
        replaceDetails(c, std::move(meta->details));
    }
    if (rules) record.rules = std::move(*rules);
    if (draw) c.drawOrder = draw->value ? readDraw(*draw->value) : std::nullopt;
    patchList(c.teams, teams);
    patchList(c.anglers, anglers);
    patchList(c.heavyFish, heavyFish);
    patchDays(c.days, days);
    return true;
}

// ---- Change lists ---------------------------------------------------------------------------

ChangeList diffEntries(const EntryMap& base, const EntryMap& next) {
    ChangeList changes;
    for (const auto& [key, value] : next) {
        const Json* before = base.find(key);
        // A value shared by both maps (an unchanged piece) needs no comparing.
        if (!before || (before != &value && !sameEntryValue(*before, value)))
            changes.push_back({key, value, {}, {}});
    }
    for (const auto& [key, value] : base)
        if (!next.contains(key)) changes.push_back({key, nullptr, {}, {}});
    return changes;
}

EntryMap applyChanges(const EntryMap& map, const ChangeList& changes) {
    // Deleted places stay empty until the end, so many deletions cost no reshuffling; a key
    // deleted and set again moves to the end, as it would in any insertion-ordered map.
    using Item = std::pair<std::string, EntryMap::Value>;
    std::vector<std::optional<Item>> items(map.items_.begin(), map.items_.end());
    std::unordered_map<std::string, size_t> position;
    position.reserve(items.size() + changes.size());
    for (size_t i = 0; i < items.size(); ++i) position.emplace(items[i]->first, i);
    for (const auto& change : changes) {
        auto it = position.find(change.key);
        if (change.value.is_null()) {
            if (it == position.end()) continue;
            items[it->second].reset();
            position.erase(it);
        } else if (it != position.end()) {
            items[it->second]->second = std::make_shared<const Json>(change.value);
        } else {
            position.emplace(change.key, items.size());
            items.emplace_back(Item{change.key, std::make_shared<const Json>(change.value)});
        }
    }
    EntryMap result;
    for (auto& item : items)
        if (item) result.set(std::move(item->first), std::move(item->second));
    return result;
}

}  // namespace vb
