/*
 * Builds new competitions and records, derives each day's draw order from its sub-zones,
 * normalises records read from a store, and answers small questions about days and anglers.
 * normaliseRecord ties these together: for a record with sub-zones but no draw order it fills
 * absent start zones from the first listed day, then stores deriveDrawOrder's result.
 * deriveDrawOrder maps anglers to teams, lists each zone's slots as team ids, then hands empty
 * positions to teams absent from that zone.
 */
#include "model/record.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "model/ids.h"

namespace vb {

Competition createCompetition(const std::string& name, const RuleSet& rules,
                              const CompetitionDetails& details) {
    Competition c;
    c.name = name;
    c.section = details.section;
    c.division = details.division;
    c.level = details.level;
    const int days = viewRules(rules).days;
    // Days are numbered 1 up to the rules' day count, each with no sub-zones or catches; a count
    // of zero gives no days.
    for (int d = 1; d <= days; ++d) {
        CompetitionDay day;
        day.day = d;
        c.days.push_back(std::move(day));
    }
    return c;
}

CompetitionRecord createRecord(const std::string& name, const RuleSet& rules, Competition competition) {
    CompetitionRecord r;
    r.id = newUuid();
    r.name = name;
    r.createdAt = nowIso();
    r.updatedAt = r.createdAt;
    r.rules = rules;
    r.competition = std::move(competition);
    return r;
}

std::vector<DayDrawOrder> deriveDrawOrder(const Competition& competition) {
    // Views point into competition's anglers, which do not change during the call. Anglers with a
    // null teamId are left out and read later as no team.
    std::unordered_map<std::string_view, std::string_view> teamOfAngler;
    for (const auto& a : competition.anglers)
        if (a.teamId) teamOfAngler.emplace(a.id, *a.teamId);

    std::vector<DayDrawOrder> orders;
    orders.reserve(competition.days.size());
    for (const auto& day : competition.days) {
        DayDrawOrder order;
        for (const auto& subZone : day.subZones) {
            // A zone seen again in a later sub-zone appends to the same list, so zones keep their
            // order of first appearance.
            if (!order.contains(subZone.zone)) order.set(subZone.zone, {});
            auto& list = *order.find(subZone.zone);
            for (const auto& slot : subZone.slots) {
                // Filler slots take no position; empty slots and anglers without a team take one
                // marked by an empty id.
                if (slot.kind == SlotKind::filler) continue;
                std::string team;
                if (slot.kind == SlotKind::angler) {
                    auto it = teamOfAngler.find(slot.anglerId);
                    if (it != teamOfAngler.end()) team = it->second;
                }
                list.push_back(std::move(team));
            }
        }
        // Empty pegs go to the teams missing from the zone, in team order.
        for (auto& [zone, list] : order) {
            // present holds the zone's team ids, so a team already in the zone is never given a
            // second position.
            const std::unordered_set<std::string> present(list.begin(), list.end());
            // next walks the teams once per zone, using each at most once: [t1, "", t3, ""] with
            // teams t1–t4 becomes [t1, t2, t3, t4]; when teams run out, later positions stay
            // empty.
            auto next = competition.teams.begin();
            for (auto& id : list) {
                if (!id.empty()) continue;
                while (next != competition.teams.end() && present.count(next->id)) ++next;
                if (next == competition.teams.end()) break;
                id = next->id;
                ++next;
            }
        }
        orders.push_back(std::move(order));
    }
    return orders;
}

CompetitionRecord normaliseRecord(CompetitionRecord record) {
    record.rules = normaliseRuleSet(std::move(record.rules));
    Competition& c = record.competition;
    const bool anySubZones = std::any_of(c.days.begin(), c.days.end(),
                                         [](const CompetitionDay& d) { return !d.subZones.empty(); });
    // Records that already have a draw order, or have no sub-zones to derive one from, come back
    // with only their rules upgraded.
    if (c.drawOrder || !anySubZones) return record;

    std::unordered_map<std::string_view, std::string_view> zoneOfAngler;
    if (!c.days.empty()) {
        // Zones come from the first day in the list. emplace keeps an angler's first zone if the
        // angler appears twice.
        for (const auto& subZone : c.days.front().subZones)
            for (const auto& slot : subZone.slots)
                if (slot.kind == SlotKind::angler) zoneOfAngler.emplace(slot.anglerId, subZone.zone);
    }
    for (auto& angler : c.anglers) {
        // Only absent start zones change; an angler missing from that day's slots gets null, which
        // makes them a reserve.
        if (!angler.startZone.isAbsent()) continue;
        auto it = zoneOfAngler.find(angler.id);
        angler.startZone = it == zoneOfAngler.end() ? OptionalNullable<std::string>::null()
                                                    : OptionalNullable<std::string>(std::string(it->second));
    }
    c.drawOrder = deriveDrawOrder(c);
    return record;
}

std::string cardKey(std::string_view zone, int subZone) {
    return std::string(zone) + ":" + std::to_string(subZone);
}

// Only the totals count: an entry with zero fish and zero weight is no catch, whatever its groups
// hold.
bool hasCatches(const CompetitionDay& day) {
    return std::any_of(day.catches.begin(), day.catches.end(), [](const auto& entry) {
        return entry.second.fish != 0 || entry.second.weightKg != 0;
    });
}

bool hasCatches(const Competition& competition) {
    return std::any_of(competition.days.begin(), competition.days.end(),
                       [](const CompetitionDay& d) { return hasCatches(d); });
}

bool isReserve(const Angler& angler, const std::vector<std::string>& zones) {
    const std::string* zone = angler.startZone.get();
    // get() gives nullptr for a null or absent start zone, so such anglers are reserves.
    return !zone || std::find(zones.begin(), zones.end(), *zone) == zones.end();
}

// Matches the day number, not the position, and returns the first match.
const CompetitionDay* findDay(const Competition& competition, int day) {
    for (const CompetitionDay& d : competition.days)
        if (d.day == day) return &d;
    return nullptr;
}

}  // namespace vb
