#include "entries/entries.h"

#include <unicode/coll.h>
#include <unicode/locid.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <memory>
#include <variant>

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

const char* const kDayMaps[] = {"catches", "anglerPenalties", "teamPenalties", "teamBonus"};

bool isDayMap(std::string_view member) {
    return std::find(std::begin(kDayMaps), std::end(kDayMaps), member) != std::end(kDayMaps);
}

// An order number as JSON: whole numbers print without a fraction.
Json orderNumber(double value) {
    if (std::abs(value) < 9007199254740992.0 && value == std::floor(value))
        return static_cast<std::int64_t>(value);
    return value;
}

// The `_o` of an entry value when it is a finite number.
std::optional<double> orderOf(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    auto it = value.find(kOrder);
    return it == value.end() ? std::nullopt : finiteNumber(*it);
}

// Equal for synchronisation, ignoring a top-level `_o`. Most unchanged values are equal member
// by member, which spares printing them; only a difference needs the canonical texts.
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

// A day number of a key: plain decimal digits, at least 1.
std::optional<int> dayNumber(std::string_view text) {
    int n = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || n < 1) return std::nullopt;
    return n;
}

template <class T>
struct OrderedItem {
    double order;
    std::string id;
    T value;
};

// Sorted by `_o`, ties by id; the values only.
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

template <class T>
void collect(std::vector<OrderedItem<T>>& into, const EntryKey& key, const Json& value) {
    if (!value.is_object()) return;
    Json item = value;
    item.erase(kOrder);
    auto parsed = fromJson<T>(item);
    if (!parsed) return;
    into.push_back({orderOf(value).value_or(0), key.first, std::move(*parsed)});
}

// What the entries of one day number contribute, gathered in any order.
struct DayParts {
    std::optional<CompetitionDay> header;  // from day:<n>, maps empty
    OrderedMap<CatchEntry> catches;
    OrderedMap<double> anglerPenalties;
    OrderedMap<double> teamPenalties;
    OrderedMap<bool> teamBonus;
};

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

}  // namespace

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
    details.organisers = c.organisers;
    details.officials = c.officials;
    details.publish = c.publish;
    details.extra = c.extra;
    return details;
}

namespace {

Json detailsJson(const Competition& c) {
    Json details = toJson(competitionDetails(c));
    for (const char* list : kEntryLists) details.erase(list);
    return details;
}

// A day without its four maps; likewise a member added to CompetitionDay must be added here.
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

// What a piece's value is made from, as kept for the next flattening (a day without its maps).
template <class T>
const T& keptSource(const T& source) {
    return source;
}
CompetitionDay keptSource(const CompetitionDay& day) {
    return dayHeaderOf(day);
}

template <class T>
bool sameSource(const T& a, const T& b) {
    return a == b;
}
bool sameSource(const CompetitionDay& a, const CompetitionDay& b) {
    return a.day == b.day && a.subZones == b.subZones && a.substitutes == b.substitutes && a.extra == b.extra;
}

// The last record flattened on this thread: the typed pieces and the values made from them. A
// save flattens the same record again and again with one piece changed; reusing the values of
// the unchanged pieces spares rebuilding thousands of JSON nodes, and diffEntries then finds the
// shared values equal without comparing them.
class FlatteningCache {
  public:
    void start(const std::string& recordId) {
        if (recordId != recordId_) {
            pieces_.clear();
            recordId_ = recordId;
        }
        ++generation_;
    }
    // Pieces not met since start() are dropped.
    void finish() {
        std::erase_if(pieces_, [&](const auto& piece) { return piece.second.generation != generation_; });
    }

    template <class T, class Build>
    EntryMap::Value value(const std::string& key, const T& source, const Json& order, Build build) {
        auto [it, inserted] = pieces_.try_emplace(key);
        Piece& piece = it->second;
        piece.generation = generation_;
        if (!inserted && piece.order == order)
            if (const T* cached = std::get_if<T>(&piece.source); cached && sameSource(*cached, source))
                return piece.value;
        piece.source = keptSource(source);
        piece.order = order;
        piece.value = std::make_shared<const Json>(build());
        return piece.value;
    }

  private:
    struct Piece {
        std::variant<std::monostate, RuleSet, std::vector<DayDrawOrder>, Team, Angler, HeavyFishEntry,
                     CompetitionDay, CatchEntry>
            source;
        Json order;  // the `_o` a list item got
        EntryMap::Value value;
        unsigned generation = 0;
    };

    std::string recordId_;
    unsigned generation_ = 0;
    std::unordered_map<std::string, Piece> pieces_;
};

}  // namespace

EntryMap toEntries(const CompetitionRecord& record, const EntryMap& previous) {
    thread_local FlatteningCache cache;
    cache.start(record.id);
    const Competition& c = record.competition;
    const Json noOrder;
    EntryMap map;

    map.set("meta",
            Json{{"name", record.name}, {"createdAt", record.createdAt}, {"competition", detailsJson(c)}});
    map.set("rules", cache.value("rules", record.rules, noOrder, [&] { return record.rules.json(); }));
    if (c.drawOrder)
        map.set("draw", cache.value("draw", *c.drawOrder, noOrder, [&] { return drawJson(*c.drawOrder); }));

    double nextOrder = -1;
    for (const auto& [key, value] : previous) nextOrder = std::max(nextOrder, orderOf(value).value_or(-1));
    nextOrder += 1;

    auto addList = [&](const auto& items, const std::string& prefix) {
        for (size_t i = 0; i < items.size(); ++i) {
            const auto& item = items[i];
            std::string key = prefix + item.id;
            Json order;
            const Json* before = previous.find(key);
            if (auto kept = before ? orderOf(*before) : std::nullopt)
                order = orderNumber(*kept);
            else if (!previous.empty())
                order = orderNumber(nextOrder++);
            else
                order = static_cast<std::int64_t>(i);
            auto value = cache.value(key, item, order, [&] {
                Json v = toJson(item);
                v[kOrder] = order;
                return v;
            });
            map.set(std::move(key), std::move(value));
        }
    };
    addList(c.teams, "team:");
    addList(c.anglers, "angler:");
    addList(c.heavyFish, "heavy:");

    for (const auto& day : c.days) {
        const std::string n = std::to_string(day.day);
        std::string dayKey = "day:" + n;
        auto header = cache.value(dayKey, day, noOrder, [&] { return dayHeaderJson(day); });
        map.set(std::move(dayKey), std::move(header));
        for (const auto& [anglerId, caught] : day.catches) {
            const CatchEntry& entry = caught;  // a plain reference: lambdas may not capture bindings
            std::string key = "catch:" + n + ":" + anglerId;
            auto value = cache.value(key, entry, noOrder, [&] { return toJson(entry); });
            map.set(std::move(key), std::move(value));
        }
        for (const auto& [anglerId, points] : day.anglerPenalties)
            map.set("pen:" + n + ":" + anglerId, points);
        for (const auto& [teamId, points] : day.teamPenalties) map.set("tpen:" + n + ":" + teamId, points);
        for (const auto& [teamId, earned] : day.teamBonus) map.set("bonus:" + n + ":" + teamId, earned);
    }
    cache.finish();
    return map;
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
    const Json* meta = map.find("meta");
    const Json* rulesValue = map.find("rules");
    if (!meta || !rulesValue || !meta->is_object()) return std::nullopt;
    auto name = meta->find("name");
    auto createdAt = meta->find("createdAt");
    if (name == meta->end() || !name->is_string() || createdAt == meta->end() || !createdAt->is_string())
        return std::nullopt;
    auto rules = ruleSetFromJson(*rulesValue);
    if (!rules) return std::nullopt;

    std::vector<OrderedItem<Team>> teams;
    std::vector<OrderedItem<Angler>> anglers;
    std::vector<OrderedItem<HeavyFishEntry>> heavyFish;
    std::map<int, DayParts> days;
    for (const auto& [key, value] : map) {
        if (value.is_null()) continue;
        EntryKey k = splitEntryKey(key);
        if (k.kind == "team") {
            collect(teams, k, value);
        } else if (k.kind == "angler") {
            collect(anglers, k, value);
        } else if (k.kind == "heavy") {
            collect(heavyFish, k, value);
        } else if (k.kind == "day" || k.kind == "catch" || k.kind == "pen" || k.kind == "tpen" ||
                   k.kind == "bonus") {
            auto n = dayNumber(k.first);
            if (!n) continue;
            if (k.kind == "day") {
                // An unreadable header is left out; the day's catches still make the day.
                if (auto header = dayHeader(*n, value)) days[*n].header = std::move(header);
            } else if (k.kind == "catch") {
                auto entry = fromJson<CatchEntry>(value);
                if (entry) days[*n].catches.set(k.second, std::move(*entry));
            } else if (k.kind == "bonus") {
                if (value.is_boolean()) days[*n].teamBonus.set(k.second, value.get<bool>());
            } else if (auto points = finiteNumber(value)) {
                auto& penalties = k.kind == "pen" ? days[*n].anglerPenalties : days[*n].teamPenalties;
                penalties.set(k.second, *points);
            }
        }
    }

    Json body = Json::object();
    body["name"] = *name;
    if (auto details = meta->find("competition"); details != meta->end() && details->is_object())
        for (auto it = details->begin(); it != details->end(); ++it) body[it.key()] = it.value();
    for (const char* list : kEntryLists) body.erase(list);
    body["teams"] = Json::array();
    body["anglers"] = Json::array();
    body["days"] = Json::array();
    auto competition = fromJson<Competition>(body);
    if (!competition) return std::nullopt;

    Competition& c = *competition;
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
        c.days.push_back(std::move(day));
    }
    if (const Json* draw = map.find("draw"); draw && draw->is_array()) {
        std::vector<DayDrawOrder> order;
        bool readable = true;
        for (const auto& dayOrder : *draw) {
            auto parsed = fromJson<DayDrawOrder>(dayOrder);
            if (!parsed) {
                readable = false;
                break;
            }
            order.push_back(std::move(*parsed));
        }
        if (readable) c.drawOrder = std::move(order);
    }

    CompetitionRecord record;
    record.id = id;
    record.name = name->get<std::string>();
    record.createdAt = createdAt->get<std::string>();
    record.updatedAt = updatedAt;
    record.rules = std::move(*rules);
    record.competition = std::move(c);
    return record;
}

// ---- Change lists ---------------------------------------------------------------------------

ChangeList diffEntries(const EntryMap& base, const EntryMap& next) {
    ChangeList changes;
    for (const auto& [key, value] : next) {
        const Json* before = base.find(key);
        // A value shared by both maps (an unchanged piece) needs no comparing.
        if (!before || (before != &value && !sameEntryValue(*before, value))) changes.push_back({key, value});
    }
    for (const auto& [key, value] : base)
        if (!next.contains(key)) changes.push_back({key, nullptr});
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
