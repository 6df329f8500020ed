/*
 * Wraps a rules document in RuleSet, which keeps it as a JSON object and reads or edits it through
 * dotted paths such as "handicaps.category". ruleSetFromJson accepts any object and puts its
 * handicap tables in order. viewRules then turns the document into a typed RuleView using lenient
 * readers: a missing, wrongly typed or unknown value keeps the RuleView default instead of
 * failing. normaliseRuleSet fills in missing structure and catch settings. The handicap entry
 * helpers rewrite a whole table on each change so numbered keys stay ahead of named ones.
 */
#include "model/rule_set.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

namespace vb {
namespace {

// Splits on every dot with no trimming: "a.b" gives ["a","b"], "" gives [""] and "a." gives
// ["a",""], so the result is never empty.
std::vector<std::string_view> splitPath(std::string_view path) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        size_t dot = path.find('.', start);
        parts.push_back(
            path.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) return parts;
        start = dot + 1;
    }
}

template <class E>
struct EnumName {
    E value;
    std::string_view name;
};

template <class E, size_t N>
E readEnum(const Json* value, const EnumName<E> (&names)[N], E fallback) {
    // A missing value, a non-string or an unknown name all give the fallback, so a misspelt
    // setting quietly keeps the default.
    if (!value || !value->is_string()) return fallback;
    const auto& text = value->get_ref<const std::string&>();
    for (const auto& n : names)
        if (text == n.name) return n.value;
    return fallback;
}

template <class E, size_t N>
std::vector<E> readEnumList(const Json* value, const EnumName<E> (&names)[N]) {
    std::vector<E> out;
    if (!value || !value->is_array()) return out;
    // Order is kept, duplicates are kept, and non-strings or unknown names are skipped, e.g.
    // ["weight", 3, "bogus", "weight"] gives [weight, weight].
    for (const auto& item : *value) {
        if (!item.is_string()) continue;
        for (const auto& n : names)
            if (item.get_ref<const std::string&>() == n.name) out.push_back(n.value);
    }
    return out;
}

constexpr EnumName<ShortSubZone> kShortSubZone[] = {
    {ShortSubZone::fillerRepeatsLastPeg, "fillerRepeatsLastPeg"}, {ShortSubZone::fewerPegs, "fewerPegs"}};
constexpr EnumName<CatchMode> kCatchMode[] = {{CatchMode::fishAndWeight, "fishAndWeight"},
                                              {CatchMode::weightOnly, "weightOnly"},
                                              {CatchMode::fishOnly, "fishOnly"}};
constexpr EnumName<PlacingScheme> kScheme[] = {{PlacingScheme::descending, "descending"},
                                               {PlacingScheme::ascending, "ascending"}};
constexpr EnumName<BlankCatch> kBlankCatch[] = {{BlankCatch::zero, "zero"},
                                                {BlankCatch::lastPlace, "lastPlace"}};
constexpr EnumName<EqualPositions> kEqualPositions[] = {{EqualPositions::shared, "shared"},
                                                        {EqualPositions::averaged, "averaged"}};
constexpr EnumName<ZoneTieBreaker> kZoneTieBreakers[] = {
    {ZoneTieBreaker::adjustedCatchPoints, "adjustedCatchPoints"},
    {ZoneTieBreaker::catchPoints, "catchPoints"},
    {ZoneTieBreaker::fishCount, "fishCount"},
    {ZoneTieBreaker::weight, "weight"}};
constexpr EnumName<IndividualTieBreaker> kIndividualTieBreakers[] = {
    {IndividualTieBreaker::totalFish, "totalFish"},
    {IndividualTieBreaker::totalWeight, "totalWeight"},
    {IndividualTieBreaker::affiliationNumberDescending, "affiliationNumberDescending"}};
constexpr EnumName<TeamTieBreaker> kTeamTieBreakers[] = {{TeamTieBreaker::totalFish, "totalFish"},
                                                         {TeamTieBreaker::totalWeight, "totalWeight"}};
constexpr EnumName<MedalRankBy> kRankBy[] = {{MedalRankBy::individualResult, "individualResult"},
                                             {MedalRankBy::totalWeight, "totalWeight"},
                                             {MedalRankBy::totalFish, "totalFish"}};
constexpr EnumName<MedalTableOrder> kTableOrder[] = {{MedalTableOrder::goldFirst, "goldFirst"},
                                                     {MedalTableOrder::totalMedals, "totalMedals"},
                                                     {MedalTableOrder::points, "points"}};

int readInt(const Json* value, int fallback) {
    if (!value || !isWholeNumber(*value)) return fallback;
    double d = value->get<double>();
    // Clamps instead of failing: 3e9 reads as INT_MAX and -3e9 as INT_MIN.
    return static_cast<int>(std::clamp(d, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

std::optional<int> readNullableInt(const Json* value) {
    // Missing, null, fractional or non-numeric values all give nullopt, which the writers turn
    // back into null.
    if (!value || !isWholeNumber(*value)) return std::nullopt;
    return readInt(value, 0);
}

double readDouble(const Json* value, double fallback) {
    if (!value) return fallback;
    // Any value for which finiteNumber yields nothing falls back, just as a missing one does.
    return finiteNumber(*value).value_or(fallback);
}

bool readBool(const Json* value, bool fallback) {
    return value && value->is_boolean() ? value->get<bool>() : fallback;
}

std::string readText(const Json* value) {
    return value && value->is_string() ? value->get<std::string>() : std::string();
}

HandicapTable readHandicapTable(const Json* table) {
    HandicapTable out;
    if (!table || !table->is_object()) return out;
    out.reserve(table->size());
    for (auto it = table->begin(); it != table->end(); ++it)
        out.set(it.key(), finiteNumber(it.value()).value_or(0));
    return out;
}

// Members other than `known`, for the `extra` of a list element.
Json unknownMembers(const Json& object, std::initializer_list<std::string_view> known) {
    // Stays a default-constructed Json when every member is known; each key is checked against the
    // known list with a linear search.
    Json extra;
    for (auto it = object.begin(); it != object.end(); ++it)
        if (std::find(known.begin(), known.end(), it.key()) == known.end()) extra[it.key()] = it.value();
    return extra;
}

template <class E, size_t N>
std::string_view enumName(E value, const EnumName<E> (&names)[N]) {
    for (const auto& n : names)
        if (n.value == value) return n.name;
    // Gives an empty view for a value that is not in the table.
    return {};
}

}  // namespace

std::string_view tieBreakerName(IndividualTieBreaker tieBreaker) {
    return enumName(tieBreaker, kIndividualTieBreakers);
}

std::string_view tieBreakerName(TeamTieBreaker tieBreaker) {
    return enumName(tieBreaker, kTeamTieBreakers);
}

// A non-object document is replaced by an empty object, so doc_ is always an object and every
// lookup starts from one.
RuleSet::RuleSet(Json document) : doc_(document.is_object() ? std::move(document) : Json::object()) {}

const Json* RuleSet::find(std::string_view path) const {
    // Walked in place: the engines read the rules on every computation.
    const Json* at = &doc_;
    for (std::size_t start = 0;;) {
        const std::size_t dot = path.find('.', start);
        // Stops with null as soon as a step is missing, e.g. "handicaps.category" with no
        // "handicaps" gives null after the first step.
        at = memberOf(at, path.substr(start, dot == std::string_view::npos ? dot : dot - start));
        if (!at || dot == std::string_view::npos) return at;
        start = dot + 1;
    }
}

void RuleSet::set(std::string_view path, Json value) {
    auto parts = splitPath(path);
    Json* at = &doc_;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        Json& next = (*at)[std::string(parts[i])];
        // Any intermediate that is missing or not an object becomes an empty object, e.g.
        // set("structure.days", 3) when structure is 5 replaces the 5 with {"days":3}.
        if (!next.is_object()) next = Json::object();
        at = &next;
    }
    (*at)[std::string(parts.back())] = std::move(value);
}

void RuleSet::remove(std::string_view path) {
    auto parts = splitPath(path);
    Json* at = &doc_;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        auto it = at->find(parts[i]);
        // Never creates anything: a missing or non-object step leaves the document unchanged.
        if (it == at->end() || !it->is_object()) return;
        at = &*it;
    }
    at->erase(std::string(parts.back()));
}

std::string RuleSet::id() const {
    // Non-text or missing ids, names and versions all read as "".
    return readText(find("id"));
}
std::string RuleSet::name() const {
    return readText(find("name"));
}
std::string RuleSet::version() const {
    return readText(find("version"));
}

Expected<RuleSet, std::string> ruleSetFromJson(const Json& value) {
    // Only a non-object fails; the members inside are not checked here, and viewRules later falls
    // back on anything it cannot read.
    if (!value.is_object()) return unexpected(std::string("expected an object"));
    Json doc = value;
    auto handicaps = doc.find("handicaps");
    if (handicaps != doc.end() && handicaps->is_object()) {
        for (const char* table : {"helperRating", "category"}) {
            auto it = handicaps->find(table);
            // Only the helperRating and category tables are reordered; orderHandicapKeys leaves
            // non-object values alone.
            if (it != handicaps->end()) orderHandicapKeys(*it);
        }
    }
    return RuleSet(std::move(doc));
}

std::vector<CatchGroup> catchGroups(const RuleSet& rules) {
    std::vector<CatchGroup> out;
    const Json* list = rules.find("catch.groups");
    if (!list || !list->is_array()) return out;
    out.reserve(list->size());
    for (const auto& item : *list) {
        // Non-object items are skipped, so group positions in the result can differ from positions
        // in the document.
        if (!item.is_object()) continue;
        // Unknown members go into extra so toJson(CatchGroup) can write them back.
        out.push_back({readText(memberOf(&item, "id")), readText(memberOf(&item, "name")),
                       readNullableInt(memberOf(&item, "maxFish")),
                       unknownMembers(item, {"id", "name", "maxFish"})});
    }
    return out;
}

RuleView viewRules(const RuleSet& rules) {
    RuleView v;
    // structure and the other sections may be null or non-objects; each memberOf call below then
    // yields nothing and the RuleView default stays.
    const Json* structure = rules.find("structure");
    v.days = readInt(memberOf(structure, "days"), v.days);
    v.reserves = readInt(memberOf(structure, "reserves"), v.reserves);
    if (const Json* zones = memberOf(structure, "zones"); zones && zones->is_array()) {
        v.zones.reserve(zones->size());
        for (const auto& z : *zones)
            if (z.is_string()) v.zones.push_back(z.get<std::string>());
    }
    v.maxSubZoneSize = readInt(memberOf(structure, "maxSubZoneSize"), v.maxSubZoneSize);
    v.shortSubZone = readEnum(memberOf(structure, "shortSubZone"), kShortSubZone, v.shortSubZone);
    v.zoneShiftPerDay = readInt(memberOf(structure, "zoneShiftPerDay"), v.zoneShiftPerDay);
    v.fillerKeepsHandicap = readBool(memberOf(structure, "fillerKeepsHandicap"), v.fillerKeepsHandicap);

    const Json* catchRules = rules.find("catch");
    v.catchMode = readEnum(memberOf(catchRules, "mode"), kCatchMode, v.catchMode);
    v.pointsPerFish = readDouble(memberOf(catchRules, "pointsPerFish"), v.pointsPerFish);
    v.pointsPerKg = readDouble(memberOf(catchRules, "pointsPerKg"), v.pointsPerKg);
    v.minQualifyingFishKg = readDouble(memberOf(catchRules, "minQualifyingFishKg"), v.minQualifyingFishKg);
    v.weightDecimals = readInt(memberOf(catchRules, "weightDecimals"), v.weightDecimals);
    v.plausibleFishKg = readDouble(memberOf(catchRules, "plausibleFishKg"), v.plausibleFishKg);
    v.plausibleDayKg = readDouble(memberOf(catchRules, "plausibleDayKg"), v.plausibleDayKg);
    v.groups = catchGroups(rules);
    if (const Json* list = memberOf(catchRules, "species"); list && list->is_array()) {
        v.species.reserve(list->size());
        for (const auto& item : *list) {
            if (!item.is_object()) continue;
            v.species.push_back({readText(memberOf(&item, "name")), readText(memberOf(&item, "group")),
                                 readBool(memberOf(&item, "weighed"), true),
                                 readNullableInt(memberOf(&item, "minLengthMm")),
                                 readText(memberOf(&item, "notes")),
                                 unknownMembers(item, {"name", "group", "weighed", "minLengthMm", "notes"})});
        }
    }

    v.helperRating = readHandicapTable(rules.find("handicaps.helperRating"));
    v.category = readHandicapTable(rules.find("handicaps.category"));

    const Json* placing = rules.find("zonePlacing");
    v.zonePlacing.scheme = readEnum(memberOf(placing, "scheme"), kScheme, v.zonePlacing.scheme);
    v.zonePlacing.blankCatch =
        readEnum(memberOf(placing, "blankCatch"), kBlankCatch, v.zonePlacing.blankCatch);
    v.zonePlacing.tieBreakers = readEnumList(memberOf(placing, "tieBreakers"), kZoneTieBreakers);
    v.zonePlacing.equalPositions =
        readEnum(memberOf(placing, "equalPositions"), kEqualPositions, v.zonePlacing.equalPositions);

    const Json* individual = rules.find("individual");
    v.individual.penaltyFloorZero =
        readBool(memberOf(individual, "penaltyFloorZero"), v.individual.penaltyFloorZero);
    v.individual.tieBreakers = readEnumList(memberOf(individual, "tieBreakers"), kIndividualTieBreakers);
    v.individual.equalPositions =
        readEnum(memberOf(individual, "equalPositions"), kEqualPositions, v.individual.equalPositions);

    const Json* team = rules.find("team");
    v.team.countBest = readNullableInt(memberOf(team, "countBest"));
    const Json* bonus = memberOf(team, "bonus");
    if (const Json* label = memberOf(bonus, "label"); label && label->is_string())
        v.team.bonusLabel = label->get<std::string>();
    // Only a finite number turns off bonusIsNumberOfTeams; a missing or non-numeric points value
    // keeps the defaults.
    if (const Json* points = memberOf(bonus, "points")) {
        if (auto number = finiteNumber(*points)) {
            v.team.bonusIsNumberOfTeams = false;
            v.team.bonusPoints = *number;
        }
    }
    v.team.tieBreakers = readEnumList(memberOf(team, "tieBreakers"), kTeamTieBreakers);
    v.team.dayEqualPositions =
        readEnum(memberOf(team, "dayEqualPositions"), kEqualPositions, v.team.dayEqualPositions);
    v.team.overallEqualPositions =
        readEnum(memberOf(team, "overallEqualPositions"), kEqualPositions, v.team.overallEqualPositions);

    // Medal settings are replaced only when "medals" is an object; otherwise v.medals keeps its
    // default.
    if (const Json* medals = rules.find("medals"); medals && medals->is_object()) {
        RuleView::Medals m;
        m.enabled = readBool(memberOf(medals, "enabled"), m.enabled);
        m.rankBy = readEnum(memberOf(medals, "rankBy"), kRankBy, m.rankBy);
        m.tableOrder = readEnum(memberOf(medals, "tableOrder"), kTableOrder, m.tableOrder);
        v.medals = m;
    }
    return v;
}

Json toJson(const CatchGroup& group) {
    Json out;
    out["id"] = group.id;
    out["name"] = group.name;
    // An unset maxFish is written as null, which readNullableInt reads back as unset.
    out["maxFish"] = group.maxFish ? Json(*group.maxFish) : Json(nullptr);
    appendMissingMembers(out, group.extra);
    return out;
}

Json toJson(const SpeciesRule& species) {
    Json out;
    out["name"] = species.name;
    out["group"] = species.group;
    out["weighed"] = species.weighed;
    out["minLengthMm"] = species.minLengthMm ? Json(*species.minLengthMm) : Json(nullptr);
    // Empty notes are left out; readText turns a missing notes member back into "".
    if (!species.notes.empty()) out["notes"] = species.notes;
    appendMissingMembers(out, species.extra);
    return out;
}

RuleSet normaliseRuleSet(RuleSet rules) {
    const Json* structure = rules.find("structure");
    const Json* catchRules = rules.find("catch");
    const bool structureIsRecord = structure && structure->is_object();
    const bool catchIsRecord = catchRules && catchRules->is_object();
    const bool hasMax = memberOf(structure, "maxSubZoneSize"),
               hasShift = memberOf(structure, "zoneShiftPerDay");
    const bool hasGroups = memberOf(catchRules, "groups"), hasSpecies = memberOf(catchRules, "species");
    // When all four settings exist the rules are returned untouched, so "structure.subZoneSize" is
    // removed only when something is filled in.
    if (hasMax && hasShift && hasGroups && hasSpecies) return rules;

    // Defaults go in only when the section is an object, so a missing structure or catch section
    // is not created here.
    if (structureIsRecord) {
        rules.remove("structure.subZoneSize");
        if (!hasMax) rules.set("structure.maxSubZoneSize", 7);
        if (!hasShift) rules.set("structure.zoneShiftPerDay", 2);
    }
    if (catchIsRecord && !hasGroups) rules.set("catch.groups", toJsonList(defaultCatchGroups()));
    if (catchIsRecord && !hasSpecies) rules.set("catch.species", toJsonList(defaultSpecies()));
    return rules;
}

bool isPlainWholeNumberKey(std::string_view key) {
    // Accepts plain decimal digits with no leading zero: "0" and "12" pass, "012", "-1", "1.5" and
    // "" fail, and values from 4294967295 up also fail.
    if (key.empty() || key.size() > 10) return false;
    if (key.size() > 1 && key[0] == '0') return false;
    std::uint64_t value = 0;
    for (char c : key) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value < 4294967295ULL;
}

void orderHandicapKeys(Json& table) {
    if (!table.is_object()) return;
    std::vector<std::pair<std::string, Json>> numbered, named;
    for (auto it = table.begin(); it != table.end(); ++it)
        (isPlainWholeNumberKey(it.key()) ? numbered : named).emplace_back(it.key(), it.value());
    std::sort(numbered.begin(), numbered.end(), [](const auto& a, const auto& b) {
        // Since no numbered key has a leading zero, shorter means smaller, so length first and
        // then text gives numeric order: "2" before "10".
        return a.first.size() != b.first.size() ? a.first.size() < b.first.size() : a.first < b.first;
    });
    Json ordered = Json::object();
    for (auto& [key, value] : numbered) ordered[key] = std::move(value);
    // Named keys follow all numbered keys and keep the order they were found in.
    for (auto& [key, value] : named) ordered[key] = std::move(value);
    table = std::move(ordered);
}

void setHandicapEntry(RuleSet& rules, std::string_view table, const std::string& key, Json value) {
    std::string path = "handicaps." + std::string(table);
    const Json* existing = rules.find(path);
    // Works on a copy and writes the whole table back through set, which also creates "handicaps"
    // when it is missing.
    Json updated = existing && existing->is_object() ? *existing : Json::object();
    updated[key] = std::move(value);
    orderHandicapKeys(updated);
    rules.set(path, std::move(updated));
}

void removeHandicapEntry(RuleSet& rules, std::string_view table, std::string_view key) {
    std::string path = "handicaps." + std::string(table);
    const Json* existing = rules.find(path);
    // A missing or non-object table leaves the rules unchanged.
    if (!existing || !existing->is_object()) return;
    Json updated = *existing;
    // Removing a key does not break the order, so the table is not sorted again.
    updated.erase(std::string(key));
    rules.set(path, std::move(updated));
}

}  // namespace vb
