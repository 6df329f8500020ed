// JSON form of the competition record. Reading walks each object's members once: known
// members are checked and read, the others go to `extra` in their order.

#include <cmath>
#include <cstdint>
#include <limits>

#include "model/record.h"

namespace vb {
namespace {

// Where in the document a value sits; turned into text only when reading fails.
struct Path {
    // A member or element Path points at its parent by address, so it is valid only while that
    // parent is alive; the readers build children as temporaries inside the parent's call.
    const Path* parent = nullptr;
    std::string_view key;
    std::int64_t index = -1;

    Path member(std::string_view name) const { return {this, name, -1}; }
    Path element(size_t i) const { return {this, {}, static_cast<std::int64_t>(i)}; }

    // Builds the text from the root down, e.g. root → member "competition" → member "days" →
    // element 2 → member "day" gives "competition.days[2].day"; the root itself contributes
    // nothing.
    std::string text() const {
        std::string out = parent ? parent->text() : std::string();
        if (index >= 0) {
            out += '[' + std::to_string(index) + ']';
        } else if (!key.empty()) {
            if (!out.empty()) out += '.';
            out += key;
        }
        return out;
    }
};

struct ReadError {
    std::string message;
};

// A failure at the root has empty path text, so it reads as "value: expected an object".
[[noreturn]] void fail(const Path& at, std::string_view expected) {
    std::string where = at.text();
    throw ReadError{(where.empty() ? std::string("value") : where) + ": expected " + std::string(expected)};
}

void requireObject(const Json& v, const Path& at) {
    if (!v.is_object()) fail(at, "an object");
}

// Calls `known(key, value, path)` for each member; members it does not take go to `extra`.
template <class F>
void readMembers(const Json& v, const Path& at, Json& extra, F&& known) {
    requireObject(v, at);
    for (auto it = v.begin(); it != v.end(); ++it) {
        // A path is built for every member, so an error deep inside a nested value reports its
        // full location, not just the member name.
        if (!known(it.key(), it.value(), at.member(it.key()))) extra[it.key()] = it.value();
    }
}

std::string readText(const Json& v, const Path& at) {
    if (!v.is_string()) fail(at, "text");
    return v.get<std::string>();
}

// Optional texts: null reads as absent (empty).
std::string readOptionalText(const Json& v, const Path& at) {
    // Null reads as empty text, and the writers leave out empty optional texts, so null, missing
    // and "" all produce a document without that member.
    return v.is_null() ? std::string() : readText(v, at);
}

// Unlike readOptionalText, this keeps null distinct from "", so a null value can be written back
// as null.
std::optional<std::string> readNullableText(const Json& v, const Path& at) {
    if (v.is_null()) return std::nullopt;
    if (!v.is_string()) fail(at, "text or null");
    return v.get<std::string>();
}

// Whole numbers beyond 2^53 cannot be told apart from their neighbours as doubles.
constexpr double kMaxSafeInteger = 9007199254740991.0;

std::int64_t readWhole64(const Json& v, const Path& at) {
    // Anything above 9007199254740991 in magnitude fails, even when stored as an integer, e.g.
    // 9007199254740993 fails while 42 and 42.0 both pass.
    if (!isWholeNumber(v) || std::fabs(v.get<double>()) > kMaxSafeInteger) fail(at, "a whole number");
    // A whole number stored as a double, such as 3.0, is truncated to 3; integer storage is read
    // directly to avoid going through a double.
    return v.is_number_float() ? static_cast<std::int64_t>(v.get<double>()) : v.get<std::int64_t>();
}

int readInt(const Json& v, const Path& at) {
    if (!isWholeNumber(v)) fail(at, "a whole number");
    // The range check runs on the double, so 3e9 fails with "a whole number in range" and is never
    // cast out of range.
    double d = v.get<double>();
    if (d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max())
        fail(at, "a whole number in range");
    return static_cast<int>(d);
}

double readNumber(const Json& v, const Path& at) {
    auto number = finiteNumber(v);
    // Any value for which finiteNumber yields nothing fails here, including text such as "1.5".
    if (!number) fail(at, "a number");
    return *number;
}

std::optional<double> readNullableNumber(const Json& v, const Path& at) {
    if (v.is_null()) return std::nullopt;
    auto number = finiteNumber(v);
    if (!number) fail(at, "a number or null");
    return *number;
}

bool readBool(const Json& v, const Path& at) {
    if (!v.is_boolean()) fail(at, "true or false");
    return v.get<bool>();
}

template <class T, class F>
std::vector<T> readList(const Json& v, const Path& at, F&& readItem) {
    // Null is not accepted here; readOptionalList is the null-tolerant form.
    if (!v.is_array()) fail(at, "a list");
    std::vector<T> out;
    // Each item gets an element path, so a bad item reports e.g. "teams[3].name".
    out.reserve(v.size());
    for (size_t i = 0; i < v.size(); ++i) out.push_back(readItem(v[i], at.element(i)));
    return out;
}

// Optional lists: null reads as absent (empty).
template <class T, class F>
std::vector<T> readOptionalList(const Json& v, const Path& at, F&& readItem) {
    // Only null is treated as absent; any other non-list still fails inside readList.
    return v.is_null() ? std::vector<T>() : readList<T>(v, at, readItem);
}

template <class V, class F>
OrderedMap<V> readMap(const Json& v, const Path& at, F&& readValue) {
    // An object of any size, including {}, is accepted; each value is read with the key as its
    // path member.
    requireObject(v, at);
    OrderedMap<V> out;
    out.reserve(v.size());
    for (auto it = v.begin(); it != v.end(); ++it)
        out.append(it.key(), readValue(it.value(), at.member(it.key())));  // an object's keys differ
    return out;
}

Team readTeam(const Json& v, const Path& at) {
    Team t;
    // Members the lambda rejects by returning false go to t.extra; a known member with a wrong
    // type throws and stops the whole read.
    readMembers(v, at, t.extra, [&](const std::string& key, const Json& m, const Path& p) {
        if (key == "id")
            t.id = readText(m, p);
        else if (key == "name")
            t.name = readText(m, p);
        else if (key == "region")
            t.region = readOptionalText(m, p);
        else
            return false;
        return true;
    });
    return t;
}

Angler readAngler(const Json& v, const Path& at) {
    Angler a;
    readMembers(v, at, a.extra, [&](const std::string& key, const Json& m, const Path& p) {
        if (key == "id")
            a.id = readText(m, p);
        else if (key == "name")
            a.name = readText(m, p);
        else if (key == "teamId")
            a.teamId = readNullableText(m, p);
        else if (key == "startZone") {
            // startZone has three states: missing leaves it absent, null stores an explicit null,
            // and text stores the value; toJson(Angler) writes each state back the same way.
            auto zone = readNullableText(m, p);
            a.startZone = zone ? OptionalNullable<std::string>(*zone) : OptionalNullable<std::string>::null();
        } else if (key == "affiliationNo") {
            // A null affiliationNo leaves the field unset, so null and missing are not told apart
            // and both are written back without the member.
            if (!m.is_null()) a.affiliationNo = readWhole64(m, p);
        } else if (key == "helperRating")
            a.helperRating = readNullableNumber(m, p);
        else if (key == "category") {
            // Same three states as startZone: missing stays absent, null is kept as null, a number
            // is kept.
            auto category = readNullableNumber(m, p);
            a.category = category ? OptionalNullable<double>(*category) : OptionalNullable<double>::null();
        } else if (key == "nominated")
            a.nominated = readBool(m, p);
        else
            return false;
        return true;
    });
    return a;
}

Slot readSlot(const Json& v, const Path& at) {
    // The kind is read before the member walk because which other members are known depends on it.
    requireObject(v, at);
    Slot s;
    auto kind = v.find("kind");
    const Path kindPath = at.member("kind");
    // A slot without "kind" fails at path "….kind" before any other member is looked at.
    if (kind == v.end()) fail(kindPath, "angler, empty or filler");
    const std::string kindText = readText(*kind, kindPath);
    if (kindText == "angler")
        s.kind = SlotKind::angler;
    else if (kindText == "empty")
        s.kind = SlotKind::empty;
    else if (kindText == "filler")
        s.kind = SlotKind::filler;
    else
        fail(kindPath, "angler, empty or filler");
    readMembers(v, at, s.extra, [&](const std::string& key, const Json& m, const Path& p) {
        // "kind" was already read, so it is accepted here only to keep it out of s.extra.
        if (key == "kind") return true;
        if (key == "peg")
            s.peg = readText(m, p);
        else if (key == "anglerId" && s.kind == SlotKind::angler)
            s.anglerId = readText(m, p);
        else if (key == "sourcePeg" && s.kind == SlotKind::filler)
            s.sourcePeg = readText(m, p);
        else
            return false;
        return true;
    });
    return s;
}

SubZone readSubZone(const Json& v, const Path& at) {
    SubZone z;
    readMembers(v, at, z.extra, [&](const std::string& key, const Json& m, const Path& p) {
        if (key == "zone")
            z.zone = readText(m, p);
        else if (key == "index")
            z.index = readInt(m, p);
        else if (key == "slots")
            z.slots = readList<Slot>(m, p, readSlot);
        else
            return false;
        return true;
    });
    return z;
}

GroupCatch readGroupCatch(const Json& v, const Path& at) {
    GroupCatch g;
    readMembers(v, at, g.extra, [&](const std::string& key, const Json& m, const Path& p) {
        if (key == "fish")
            g.fish = readInt(m, p);
        else if (key == "weightKg")
            g.weightKg = readNumber(m, p);
        else
            return false;
        return true;
    });
    return g;
}

CatchEntry readCatchEntry(const Json& v, const Path& at) {
    CatchEntry c;
    readMembers(v, at, c.extra, [&](const std::string& key, const Json& m, const Path& p) {
        if (key == "fish")
            c.fish = readInt(m, p);
        else if (key == "weightKg")
            c.weightKg = readNumber(m, p);
        else if (key == "groups") {
            // Null leaves groups unset, which toJson(CatchEntry) then leaves out.
            if (!m.is_null()) c.groups = readMap<GroupCatch>(m, p, readGroupCatch);
        } else
            return false;
        return true;
    });
    return c;
}

CompetitionDay readDay(const Json& v, const Path& at) {
    CompetitionDay d;
    // The member walk cannot tell whether "day" was seen, so this flag records it for the check
    // after the walk.
    bool hasDay = false;
    readMembers(v, at, d.extra, [&](const std::string& key, const Json& m, const Path& p) {
        if (key == "day") {
            d.day = readInt(m, p);
            hasDay = true;
        } else if (key == "subZones")
            d.subZones = readList<SubZone>(m, p, readSubZone);
        else if (key == "catches")
            d.catches = readMap<CatchEntry>(m, p, readCatchEntry);
        else if (key == "anglerPenalties")
            d.anglerPenalties = readMap<double>(m, p, readNumber);
        else if (key == "teamPenalties")
            d.teamPenalties = readMap<double>(m, p, readNumber);
        else if (key == "teamBonus")
            d.teamBonus = readMap<bool>(m, p, readBool);
        else if (key == "substitutes") {
            // Null leaves substitutes unset, which is different from an empty object: only a set
            // value is written back.
            if (!m.is_null()) d.substitutes = readMap<std::string>(m, p, readText);
        } else if (key == "cardsDone")
            d.cardsDone = readMap<bool>(m, p, readBool);
        else if (key == "acceptedChecks")
            d.acceptedChecks = readMap<OrderedMap<double>>(m, p, [](const Json& checks, const Path& at) {
                return readMap<double>(checks, at, readNumber);
            });
        else
            return false;
        return true;
    });
    // Checked only after every member is read, so a bad value in another member is reported before
    // a missing day.
    if (!hasDay) fail(at.member("day"), "a whole number");
    return d;
}

HeavyFishEntry readHeavyFish(const Json& v, const Path& at) {
    HeavyFishEntry h;
    readMembers(v, at, h.extra, [&](const std::string& key, const Json& m, const Path& p) {
        if (key == "id")
            h.id = readText(m, p);
        else if (key == "anglerId")
            h.anglerId = readText(m, p);
        else if (key == "species")
            h.species = readText(m, p);
        else if (key == "weightKg")
            h.weightKg = readNumber(m, p);
        else
            return false;
        return true;
    });
    return h;
}

Official readOfficial(const Json& v, const Path& at) {
    Official o;
    readMembers(v, at, o.extra, [&](const std::string& key, const Json& m, const Path& p) {
        if (key == "role")
            o.role = readText(m, p);
        else if (key == "name")
            o.name = readText(m, p);
        else
            return false;
        return true;
    });
    return o;
}

PublishInfo readPublish(const Json& v, const Path& at) {
    PublishInfo info;
    readMembers(v, at, info.extra, [&](const std::string& key, const Json& m, const Path& p) {
        if (key == "slug")
            info.slug = readText(m, p);
        else if (key == "publishedAt")
            info.publishedAt = readText(m, p);
        else
            return false;
        return true;
    });
    return info;
}

DayDrawOrder readDrawOrder(const Json& v, const Path& at) {
    // Reads an object whose values are lists of text, e.g. {"A": ["t1", "t2"]};
    // toJson(DayDrawOrder) writes the same shape.
    return readMap<std::vector<std::string>>(
        v, at, [](const Json& list, const Path& p) { return readList<std::string>(list, p, readText); });
}

Competition readCompetition(const Json& v, const Path& at) {
    Competition c;
    readMembers(v, at, c.extra, [&](const std::string& key, const Json& m, const Path& p) {
        // teams, anglers and days use readList, so a null for them fails, while organisers,
        // officials and heavyFish accept null as empty.
        if (key == "name")
            c.name = readText(m, p);
        else if (key == "section")
            c.section = readOptionalText(m, p);
        else if (key == "division")
            c.division = readOptionalText(m, p);
        else if (key == "level")
            c.level = readOptionalText(m, p);
        else if (key == "venue")
            c.venue = readOptionalText(m, p);
        else if (key == "dates")
            c.dates = readOptionalText(m, p);
        else if (key == "timeZone")
            c.timeZone = readOptionalText(m, p);
        else if (key == "organisers")
            c.organisers = readOptionalList<std::string>(m, p, readText);
        else if (key == "officials")
            c.officials = readOptionalList<Official>(m, p, readOfficial);
        else if (key == "teams")
            c.teams = readList<Team>(m, p, readTeam);
        else if (key == "anglers")
            c.anglers = readList<Angler>(m, p, readAngler);
        else if (key == "days")
            c.days = readList<CompetitionDay>(m, p, readDay);
        else if (key == "drawOrder") {
            // Null leaves drawOrder unset, so it is left out when written; an empty list is kept
            // and written as [].
            if (!m.is_null()) c.drawOrder = readList<DayDrawOrder>(m, p, readDrawOrder);
        } else if (key == "heavyFish")
            c.heavyFish = readOptionalList<HeavyFishEntry>(m, p, readHeavyFish);
        else if (key == "publish") {
            // Null leaves publish unset; otherwise the object must be a valid PublishInfo.
            if (!m.is_null()) c.publish = readPublish(m, p);
        } else
            return false;
        return true;
    });
    return c;
}

CompetitionRecord readRecord(const Json& v, const Path& at) {
    CompetitionRecord r;
    // rules and competition are required; these flags let the checks after the walk report the
    // first one missing.
    bool hasRules = false, hasCompetition = false;
    readMembers(v, at, r.extra, [&](const std::string& key, const Json& m, const Path& p) {
        if (key == "id")
            r.id = readText(m, p);
        else if (key == "name")
            r.name = readText(m, p);
        else if (key == "createdAt")
            r.createdAt = readText(m, p);
        else if (key == "updatedAt")
            r.updatedAt = readText(m, p);
        else if (key == "rules") {
            // ruleSetFromJson fails only for a non-object, so this path reports "an object"; the
            // rules are taken as they are and not normalised here.
            auto rules = ruleSetFromJson(m);
            if (!rules) fail(p, "an object");
            r.rules = std::move(*rules);
            hasRules = true;
        } else if (key == "competition") {
            r.competition = readCompetition(m, p);
            hasCompetition = true;
        } else
            return false;
        return true;
    });
    // rules is checked before competition, so a record missing both reports "rules: expected an
    // object".
    if (!hasRules) fail(at.member("rules"), "an object");
    if (!hasCompetition) fail(at.member("competition"), "an object");
    return r;
}

// Only ReadError is turned into an error value; any other exception from a reader leaves this
// function.
template <class T>
Expected<T, std::string> guarded(const Json& value, T (*read)(const Json&, const Path&)) {
    try {
        // Starting from an empty root Path makes error paths relative to the value passed in, e.g.
        // "teams[0].id: expected text".
        return read(value, Path{});
    } catch (const ReadError& e) {
        return unexpected(e.message);
    }
}

template <class V>
Json mapToJson(const OrderedMap<V>& map) {
    // Starting from an empty object makes an empty map come out as {} rather than null.
    Json out = Json::object();
    for (const auto& [key, value] : map) {
        // Plain values are assigned directly, a nested map of numbers is written recursively, and
        // record types such as CatchEntry or GroupCatch go through their toJson.
        if constexpr (std::is_same_v<V, double> || std::is_same_v<V, bool> || std::is_same_v<V, std::string>)
            out[key] = value;
        else if constexpr (std::is_same_v<V, OrderedMap<double>>)
            out[key] = mapToJson(value);
        else
            out[key] = toJson(value);
    }
    return out;
}

}  // namespace

// Each specialisation runs the matching reader under guarded, so a failure at any depth returns
// the path message instead of throwing.
template <>
Expected<CompetitionRecord, std::string> fromJson(const Json& v) {
    return guarded(v, readRecord);
}
template <>
Expected<Competition, std::string> fromJson(const Json& v) {
    return guarded(v, readCompetition);
}
template <>
Expected<Team, std::string> fromJson(const Json& v) {
    return guarded(v, readTeam);
}
template <>
Expected<Angler, std::string> fromJson(const Json& v) {
    return guarded(v, readAngler);
}
template <>
Expected<CompetitionDay, std::string> fromJson(const Json& v) {
    return guarded(v, readDay);
}
template <>
Expected<SubZone, std::string> fromJson(const Json& v) {
    return guarded(v, readSubZone);
}
template <>
Expected<Slot, std::string> fromJson(const Json& v) {
    return guarded(v, readSlot);
}
template <>
Expected<CatchEntry, std::string> fromJson(const Json& v) {
    return guarded(v, readCatchEntry);
}
template <>
Expected<GroupCatch, std::string> fromJson(const Json& v) {
    return guarded(v, readGroupCatch);
}
template <>
Expected<HeavyFishEntry, std::string> fromJson(const Json& v) {
    return guarded(v, readHeavyFish);
}
template <>
Expected<Official, std::string> fromJson(const Json& v) {
    return guarded(v, readOfficial);
}
template <>
Expected<PublishInfo, std::string> fromJson(const Json& v) {
    return guarded(v, readPublish);
}
template <>
Expected<DayDrawOrder, std::string> fromJson(const Json& v) {
    return guarded(v, readDrawOrder);
}

Json toJson(const Team& t) {
    Json out;
    out["id"] = t.id;
    out["name"] = t.name;
    // An empty region is left out, which matches readOptionalText reading null or missing as "".
    if (!t.region.empty()) out["region"] = t.region;
    appendMissingMembers(out, t.extra);
    return out;
}

Json toJson(const Angler& a) {
    Json out;
    out["id"] = a.id;
    out["name"] = a.name;
    // teamId and helperRating are always written, as null when unset, since readNullableText and
    // readNullableNumber accept null.
    out["teamId"] = a.teamId ? Json(*a.teamId) : Json(nullptr);
    // An absent startZone is left out and an explicit null is written as null, so the three read
    // states come back unchanged.
    if (!a.startZone.isAbsent())
        out["startZone"] = a.startZone.hasValue() ? Json(a.startZone.value()) : Json(nullptr);
    // Written only when set, so an affiliationNo read from null comes back missing.
    if (a.affiliationNo) out["affiliationNo"] = *a.affiliationNo;
    out["helperRating"] = a.helperRating ? Json(*a.helperRating) : Json(nullptr);
    if (!a.category.isAbsent())
        out["category"] = a.category.hasValue() ? Json(a.category.value()) : Json(nullptr);
    out["nominated"] = a.nominated;
    appendMissingMembers(out, a.extra);
    return out;
}

Json toJson(const Slot& s) {
    Json out;
    // Writes only the members that readSlot knows for each kind; a stale anglerId on an empty slot
    // is not written unless it sits in extra.
    switch (s.kind) {
        case SlotKind::angler:
            out["kind"] = "angler";
            out["peg"] = s.peg;
            out["anglerId"] = s.anglerId;
            break;
        case SlotKind::empty:
            out["kind"] = "empty";
            out["peg"] = s.peg;
            break;
        case SlotKind::filler:
            out["kind"] = "filler";
            out["peg"] = s.peg;
            out["sourcePeg"] = s.sourcePeg;
            break;
    }
    appendMissingMembers(out, s.extra);
    return out;
}

Json toJson(const SubZone& z) {
    Json out;
    out["zone"] = z.zone;
    out["index"] = z.index;
    out["slots"] = toJsonList(z.slots);
    appendMissingMembers(out, z.extra);
    return out;
}

Json toJson(const GroupCatch& g) {
    Json out;
    out["fish"] = g.fish;
    out["weightKg"] = g.weightKg;
    appendMissingMembers(out, g.extra);
    return out;
}

Json toJson(const CatchEntry& c) {
    Json out;
    out["fish"] = c.fish;
    out["weightKg"] = c.weightKg;
    // Only set groups are written, so a catch read from null or missing groups has none on the way
    // back.
    if (c.groups) out["groups"] = mapToJson(*c.groups);
    appendMissingMembers(out, c.extra);
    return out;
}

Json toJson(const CompetitionDay& d) {
    Json out;
    out["day"] = d.day;
    out["subZones"] = toJsonList(d.subZones);
    // catches, penalties and teamBonus are always written, as {} when empty, while readDay also
    // accepts them missing.
    out["catches"] = mapToJson(d.catches);
    out["anglerPenalties"] = mapToJson(d.anglerPenalties);
    out["teamPenalties"] = mapToJson(d.teamPenalties);
    out["teamBonus"] = mapToJson(d.teamBonus);
    // substitutes is written when set even if empty; cardsDone and acceptedChecks are left out
    // when empty, so {} for them is not kept.
    if (d.substitutes) out["substitutes"] = mapToJson(*d.substitutes);
    if (!d.cardsDone.empty()) out["cardsDone"] = mapToJson(d.cardsDone);
    if (!d.acceptedChecks.empty()) out["acceptedChecks"] = mapToJson(d.acceptedChecks);
    appendMissingMembers(out, d.extra);
    return out;
}

Json toJson(const HeavyFishEntry& h) {
    Json out;
    out["id"] = h.id;
    out["anglerId"] = h.anglerId;
    out["species"] = h.species;
    out["weightKg"] = h.weightKg;
    appendMissingMembers(out, h.extra);
    return out;
}

Json toJson(const Official& o) {
    Json out;
    out["role"] = o.role;
    out["name"] = o.name;
    appendMissingMembers(out, o.extra);
    return out;
}

Json toJson(const PublishInfo& p) {
    Json out;
    out["slug"] = p.slug;
    out["publishedAt"] = p.publishedAt;
    appendMissingMembers(out, p.extra);
    return out;
}

Json toJson(const DayDrawOrder& order) {
    // Writes each zone's list of team texts as it stands, with no extra members.
    Json out = Json::object();
    for (const auto& [zone, teams] : order) out[zone] = teams;
    return out;
}

Json toJson(const Competition& c) {
    Json out;
    out["name"] = c.name;
    // Empty texts are left out, so each of these comes back as "" whether it was missing, null or
    // "".
    auto optionalText = [&](const char* key, const std::string& value) {
        if (!value.empty()) out[key] = value;
    };
    optionalText("section", c.section);
    optionalText("division", c.division);
    optionalText("level", c.level);
    optionalText("venue", c.venue);
    optionalText("dates", c.dates);
    optionalText("timeZone", c.timeZone);
    // Empty lists are left out; teams, anglers and days below are always written because readList
    // needs them present to be non-null.
    if (!c.organisers.empty()) out["organisers"] = c.organisers;
    if (!c.officials.empty()) out["officials"] = toJsonList(c.officials);
    out["teams"] = toJsonList(c.teams);
    out["anglers"] = toJsonList(c.anglers);
    out["days"] = toJsonList(c.days);
    // A set but empty drawOrder is still written as [], keeping it distinct from unset.
    if (c.drawOrder) out["drawOrder"] = toJsonList(*c.drawOrder);
    if (!c.heavyFish.empty()) out["heavyFish"] = toJsonList(c.heavyFish);
    if (c.publish) out["publish"] = toJson(*c.publish);
    appendMissingMembers(out, c.extra);
    return out;
}

Json toJson(const CompetitionRecord& r) {
    Json out;
    out["id"] = r.id;
    out["name"] = r.name;
    out["createdAt"] = r.createdAt;
    out["updatedAt"] = r.updatedAt;
    // The rules document is written as the RuleSet holds it, so members the typed views do not
    // know survive a round trip.
    out["rules"] = r.rules.json();
    out["competition"] = toJson(r.competition);
    appendMissingMembers(out, r.extra);
    return out;
}

Expected<CompetitionRecord, std::string> recordFromJson(const Json& value) {
    return fromJson<CompetitionRecord>(value);
}

// Parse errors and read errors both come back as error text; parse errors are prefixed so the two
// can be told apart.
Expected<CompetitionRecord, std::string> recordFromText(std::string_view text) {
    std::string error;
    auto parsed = parseJson(text, &error);
    if (!parsed) return unexpected("not valid JSON: " + error);
    return recordFromJson(*parsed);
}

Json recordToJson(const CompetitionRecord& record) {
    return toJson(record);
}

}  // namespace vb
