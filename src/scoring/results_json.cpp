/*
 * Turns the scoring engine's results, tie-breaks, medals, trophy statistics, entry checks and card
 * progress into Json objects with fixed member names. Each overload builds one object from its
 * struct's fields. Vectors go through `list`, which calls the matching overload for each item in
 * turn. Optional fields go through `nullable`, so an empty value is written as null and the key is
 * still present. The top-level forms (`resultsToJson`, `medalsToJson`, `trophiesToJson`) are built
 * from the per-item overloads, and no state is kept between calls.
 */
#include "scoring/results_json.h"

#include <string>

#include "scoring/medals.h"

namespace vb {
namespace {

// An empty optional yields JSON null rather than leaving the member out, so readers always find
// the key.
template <class T>
Json nullable(const std::optional<T>& value) {
    return value ? Json(*value) : Json(nullptr);
}

// The unqualified toJson is resolved when the template is instantiated, so every element type
// passed here needs an overload in this namespace. Items keep the vector's order.
template <class T>
Json list(const std::vector<T>& items) {
    Json out = Json::array();
    for (const T& item : items) out.push_back(toJson(item));
    return out;
}

std::string_view slotKindName(SlotKind kind) {
    switch (kind) {
        case SlotKind::angler:
            return "angler";
        case SlotKind::empty:
            return "empty";
        case SlotKind::filler:
            return "filler";
    }
    // Reached only for a value outside the three listed kinds; it is written as an empty string.
    return "";
}

}  // namespace

Json toJson(const SlotResult& slot) {
    Json json = {{"zone", slot.zone},
                 {"subZone", slot.subZone},
                 {"peg", slot.peg},
                 {"kind", slotKindName(slot.kind)},
                 {"anglerId", nullable(slot.anglerId)},
                 {"teamId", nullable(slot.teamId)},
                 {"fish", slot.fish},
                 {"weightKg", slot.weightKg}};
    // The "groups" member exists only when the slot carries a group map, so readers must allow for
    // its absence. Each group is keyed by its id.
    if (slot.groups) {
        Json groups = Json::object();
        for (const auto& [id, group] : *slot.groups) groups[id] = toJson(group);
        json["groups"] = std::move(groups);
    }
    json["catchPoints"] = slot.catchPoints;
    json["handicap"] = slot.handicap;
    json["adjustedCatchPoints"] = slot.adjustedCatchPoints;
    // Blank catches are left unranked by placeSlots, so their position is written as null while
    // zonePoints may still hold a last-place value.
    json["position"] = nullable(slot.position);
    json["zonePoints"] = slot.zonePoints;
    return json;
}

Json toJson(const AnglerDayResult& day) {
    return {{"day", day.day},           {"peg", nullable(day.peg)},     {"fish", day.fish},
            {"weightKg", day.weightKg}, {"zonePoints", day.zonePoints}, {"penalty", day.penalty},
            {"points", day.points}};
}

Json toJson(const AnglerResult& angler) {
    return {{"anglerId", angler.anglerId},       {"teamId", nullable(angler.teamId)},
            {"fished", angler.fished},           {"days", list(angler.days)},
            {"totalFish", angler.totalFish},     {"totalWeightKg", angler.totalWeightKg},
            {"totalPoints", angler.totalPoints}, {"position", angler.position}};
}

Json toJson(const TeamDayResult& day) {
    return {{"day", day.day},           {"fish", day.fish},
            {"weightKg", day.weightKg}, {"zonePoints", day.zonePoints},
            {"bonus", day.bonus},       {"penalty", day.penalty},
            {"points", day.points},     {"position", day.position}};
}

Json toJson(const TeamResult& team) {
    return {{"teamId", team.teamId},           {"days", list(team.days)},
            {"totalFish", team.totalFish},     {"totalWeightKg", team.totalWeightKg},
            {"totalPoints", team.totalPoints}, {"position", team.position}};
}

Json resultsToJson(const Results& results) {
    Json slots = Json::object();
    // JSON keys are text, so day 2 becomes "2". Each value is that day's slots in sub-zone order.
    for (const auto& [day, daySlots] : results.slots) slots[std::to_string(day)] = list(daySlots);
    return {{"slots", std::move(slots)}, {"anglers", list(results.anglers)}, {"teams", list(results.teams)}};
}

Json toJson(const TieBreak& tieBreak) {
    // Each array holds exactly two entries: the earlier and the later neighbour in the final
    // order, as listTieBreaks records them.
    return {{"ids", Json::array({tieBreak.ids[0], tieBreak.ids[1]})},
            {"positions", Json::array({tieBreak.positions[0], tieBreak.positions[1]})},
            {"rule", tieBreak.rule},
            {"values", Json::array({tieBreak.values[0], tieBreak.values[1]})}};
}

Json toJson(const TieBreaks& tieBreaks) {
    return {{"teams", list(tieBreaks.teams)}, {"individual", list(tieBreaks.individual)}};
}

Json toJson(const Medallist& medallist) {
    return {{"medal", medalName(medallist.medal)}, {"result", toJson(medallist.result)}};
}

Json toJson(const CategoryMedals& category) {
    return {{"category", category.category},
            {"entrants", category.entrants},
            {"medallists", list(category.medallists)}};
}

Json toJson(const RegionMedals& region) {
    return {{"region", region.region}, {"gold", region.gold},   {"silver", region.silver},
            {"bronze", region.bronze}, {"total", region.total}, {"position", region.position}};
}

Json medalsToJson(const std::optional<MedalResult>& medals) {
    // A missing medal result becomes a bare null, not an object with empty lists.
    if (!medals) return nullptr;
    return {{"categories", list(medals->categories)},
            {"regions", list(medals->regions)},
            {"uncategorised", list(medals->uncategorised)}};
}

Json toJson(const DayWinner& winner) {
    return {{"anglerId", winner.anglerId},
            {"teamId", nullable(winner.teamId)},
            {"points", winner.points},
            {"fish", winner.fish},
            {"weightKg", winner.weightKg}};
}

Json trophiesToJson(const TrophyStatistics& trophies) {
    // Each day's entry is built here as {"day", "winners"}, with its winners passed through the
    // DayWinner overload.
    Json dayWinners = Json::array();
    for (const DayWinners& day : trophies.dayWinners)
        dayWinners.push_back({{"day", day.day}, {"winners", list(day.winners)}});
    return {{"totalFish", trophies.totalFish},
            {"totalWeightKg", trophies.totalWeightKg},
            {"heaviestFish", list(trophies.heaviestFish)},
            {"heaviestBags", list(trophies.heaviestBags)},
            {"mostFish", list(trophies.mostFish)},
            {"dayWinners", std::move(dayWinners)}};
}

Json toJson(const EntryCheck& check) {
    return {{"day", check.day},
            {"anglerId", check.anglerId},
            {"peg", check.peg},
            {"kind", checkKindName(check.kind)},
            {"group", check.group.empty() ? Json() : Json(check.group)},
            {"value", check.value},
            {"limit", check.limit}};
}

Json toJson(const CardProgress& card) {
    return {{"day", card.day},         {"zone", card.zone},
            {"subZone", card.subZone}, {"state", cardStateName(card.state)},
            {"entered", card.entered}, {"pegs", card.pegs}};
}

}  // namespace vb
