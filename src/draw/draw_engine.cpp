/*
 * Turns a draw order (team ids per day and zone) into each day's sub-zones and slots. Unknown team
 * ids are dropped, and for each listed team the angler due in the zone that day is looked up; a
 * valid substitute for the day takes that angler's place. buildZoneSubZones then cuts the zone's
 * positions into nearly equal sub-zones. An angler's zone rotates from the start zone by the
 * rules' shift per day, and Schedule tabulates one day of that rotation for every team at once.
 * setSubstitute and reconcileDays edit days and then rebuild through reapplyDraw.
 */
#include "draw/draw_engine.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <unordered_set>

#include "model/id_index.h"

namespace vb {

// ---- random source --------------------------------------------------------------------------

namespace {

// The lambda owns its own copy of the engine and is mutable, so each call advances that copy;
// copying the returned std::function copies the engine state too, and both copies then yield the
// same sequence.
RandomSource randomSourceFrom(std::mt19937_64 generator) {
    // 53 random bits make every double of [0, 1) on a 2^-53 grid, never 1.
    return [generator]() mutable { return static_cast<double>(generator() >> 11) * 0x1.0p-53; };
}

}  // namespace

RandomSource defaultRandomSource() {
    // std::random_device yields an unsigned int, so the seed is one such draw widened to the
    // engine's seed type.
    return randomSourceFrom(std::mt19937_64(std::random_device{}()));
}

RandomSource defaultRandomSource(std::uint64_t seed) {
    // mt19937_64 is fully specified by the standard, and the shift and power-of-two scaling are
    // exact, so a given seed gives the same doubles everywhere.
    return randomSourceFrom(std::mt19937_64(seed));
}

std::size_t detail::randomIndex(double r, std::size_t count) {
    double scaled = std::floor(r * static_cast<double>(count));
    // NaN fails every comparison, so the negated test sends it, like any negative value, to index
    // 0.
    if (!(scaled >= 0)) return 0;  // also NaN
    // Clamps r ≥ 1 or huge values: r = 1 with count 4 gives floor(4) = 4, returned as 3.
    if (scaled >= static_cast<double>(count)) return count - 1;
    return static_cast<std::size_t>(scaled);
}

// ---- sub-zones ------------------------------------------------------------------------------

std::vector<int> subZoneSizes(int pegs, int maxSize) {
    // No pegs gives no sub-zones, so the zone contributes nothing to the day.
    if (pegs <= 0) return {};
    // A zero or negative maximum is treated as 1, one peg per sub-zone, instead of dividing by
    // zero below.
    maxSize = std::max(maxSize, 1);
    // ⌈a ÷ b⌉ as (a − 1) ÷ b + 1, which cannot overflow for any maximum.
    int count = (pegs - 1) / maxSize + 1;
    // size is ⌈pegs ÷ count⌉ and big is how many sub-zones get it; the rest get size − 1. Example:
    // 10 pegs, maximum 4 → count 3, size 4, big 10 − 3·3 = 1 → [4, 3, 3]. Each size is at least 1,
    // and big lies in [1, count].
    int size = (pegs - 1) / count + 1;
    int big = pegs - count * (size - 1);
    std::vector<int> sizes(static_cast<std::size_t>(count), size - 1);
    std::fill_n(sizes.begin(), big, size);
    return sizes;
}

namespace {

// Position of the zone in the rules' zone list, or -1.
int zoneIndex(const std::vector<std::string>& zones, std::string_view zone) {
    auto it = std::find(zones.begin(), zones.end(), zone);
    return it == zones.end() ? -1 : static_cast<int>(it - zones.begin());
}

// Index into `zones` after rotating from `start` for `day`; wide arithmetic so that no day
// number or shift can overflow, and a positive remainder for days before day 1.
std::size_t rotatedZoneIndex(int start, int day, int shift, std::size_t zoneCount) {
    auto n = static_cast<std::int64_t>(zoneCount);
    // Needs zoneCount ≥ 1; each caller passes a zone count only after finding a zone or checking
    // for zero. Example: 4 zones, start 1, day 3, shift 1 → offset 2·1 % 4 = 2 → zone 3.
    std::int64_t offset =
        (static_cast<std::int64_t>(day) - 1) % n * (static_cast<std::int64_t>(shift) % n) % n;
    // C++ % keeps the sign of the dividend, so day 0 with shift 1 gives offset −1; (1 − 1) % 4 +
    // 4, then % 4, gives 0.
    return static_cast<std::size_t>(((start + offset) % n + n) % n);
}

}  // namespace

std::string zoneOnDay(const RuleView& rules, std::string_view startZone, int day) {
    int start = zoneIndex(rules.zones, startZone);
    if (start < 0) return std::string(startZone);
    return rules.zones[rotatedZoneIndex(start, day, rules.zoneShiftPerDay, rules.zones.size())];
}

std::vector<SubZone> buildZoneSubZones(const RuleView& rules, const std::string& zone,
                                       const std::vector<std::optional<std::string_view>>& positions) {
    // Every position becomes one peg, so the sub-zone sizes sum to positions.size().
    std::vector<int> sizes = subZoneSizes(static_cast<int>(positions.size()), rules.maxSubZoneSize);
    std::vector<SubZone> subZones;
    subZones.reserve(sizes.size());
    std::size_t used = 0;
    for (std::size_t s = 0; s < sizes.size(); ++s) {
        SubZone subZone;
        subZone.zone = zone;
        subZone.index = static_cast<int>(s) + 1;
        // The first sub-zone is the largest, and fillers only pad later ones up to its size, so no
        // sub-zone ever holds more than sizes.front() slots.
        subZone.slots.reserve(static_cast<std::size_t>(sizes.front()));
        for (int k = 0; k < sizes[s]; ++k, ++used) {
            Slot slot;
            // Peg numbers run on across sub-zones: zone A with sizes [4, 3, 3] gives A1–A4, A5–A7
            // and A8–A10.
            slot.peg = zone + std::to_string(used + 1);
            if (const auto& angler = positions[used]) {
                slot.kind = SlotKind::angler;
                slot.anglerId = std::string(*angler);
            } else {
                slot.kind = SlotKind::empty;
            }
            subZone.slots.push_back(std::move(slot));
        }
        // The first sub-zone is never short, so padding starts with the second.
        if (rules.shortSubZone == ShortSubZone::fillerRepeatsLastPeg && s > 0) {
            // A short previous sub-zone ends in a filler of its own; the source is the last
            // angler or empty peg before it.
            const auto& previous = subZones.back().slots;
            // The previous sub-zone holds at least one non-filler slot, since every size is at
            // least 1, so source always points at a real slot.
            auto source = std::find_if(previous.rbegin(), previous.rend(),
                                       [](const Slot& slot) { return slot.kind != SlotKind::filler; });
            // With [4, 3, 3] in zone A, sub-zone 2 gets filler x@A2 copying A4, and sub-zone 3
            // gets x@A3 copying A7, skipping sub-zone 2's own filler.
            for (int k = sizes[s]; k < sizes.front(); ++k) {
                Slot filler;
                filler.kind = SlotKind::filler;
                filler.peg = "x@" + zone + std::to_string(s + 1);
                filler.sourcePeg = source->peg;
                subZone.slots.push_back(std::move(filler));
            }
        }
        subZones.push_back(std::move(subZone));
    }
    return subZones;
}

// ---- the draw order -------------------------------------------------------------------------

DrawOrder randomDrawOrder(const RuleView& rules, const Competition& competition, const RandomSource& random) {
    std::vector<std::string> teamIds;
    teamIds.reserve(competition.teams.size());
    for (const Team& team : competition.teams) teamIds.push_back(team.id);

    DrawOrder order;
    // A negative day count reserves nothing and the loop below adds no days.
    order.reserve(static_cast<std::size_t>(std::max(rules.days, 0)));
    for (int day = 1; day <= rules.days; ++day) {
        DayDrawOrder dayOrder;
        // Each zone of each day consumes teamIds.size() − 1 numbers in a fixed order, so a seeded
        // source reproduces the whole draw.
        for (const std::string& zone : rules.zones) dayOrder.set(zone, shuffleList(teamIds, random));
        order.push_back(std::move(dayOrder));
    }
    return order;
}

namespace {

bool dueIn(const RuleView& rules, const Angler& angler, std::string_view zone, int day) {
    const std::string* start = angler.startZone.get();
    // An angler without a start zone is due nowhere.
    return start && zoneOnDay(rules, *start, day) == zone;
}

}  // namespace

const Angler* scheduledAngler(const RuleView& rules, const Competition& competition, std::string_view teamId,
                              std::string_view zone, int day) {
    // The first angler of the team in list order wins when several are due in the same zone;
    // Schedule::setDay keeps the same rule.
    for (const Angler& angler : competition.anglers)
        if (angler.teamId == teamId && dueIn(rules, angler, zone, day)) return &angler;
    return nullptr;
}

const Angler* scheduledAmong(const RuleView& rules, const std::vector<const Angler*>& teamAnglers,
                             std::string_view zone, int day) {
    for (const Angler* angler : teamAnglers)
        if (dueIn(rules, *angler, zone, day)) return angler;
    return nullptr;
}

const Angler* scheduledAngler(const RuleSet& rules, const Competition& competition, std::string_view teamId,
                              std::string_view zone, int day) {
    return scheduledAngler(viewRules(rules), competition, teamId, zone, day);
}

std::vector<std::string> teamsNotInDraw(const Competition& competition) {
    // Without a draw order, or with an empty one, no team is reported missing.
    if (!competition.drawOrder || competition.drawOrder->empty()) return {};
    // The views point into the competition's draw order, which outlives this set.
    std::unordered_set<std::string_view> drawn;
    for (const DayDrawOrder& day : *competition.drawOrder)
        for (const auto& [zone, teamIds] : day) drawn.insert(teamIds.begin(), teamIds.end());
    std::vector<std::string> missing;
    for (const Team& team : competition.teams)
        if (!drawn.contains(team.id)) missing.push_back(team.id);
    return missing;
}

namespace {

bool rulesHaveIssues(const RuleSet& rules) {
    return !validateRuleSet(rules).empty();
}

// Team id → position in the team list (the first team of a repeated id).
IdIndex<std::size_t> teamPositions(const Competition& competition) {
    std::vector<IdIndex<std::size_t>::Entry> entries;
    entries.reserve(competition.teams.size());
    for (std::size_t t = 0; t < competition.teams.size(); ++t)
        entries.emplace_back(competition.teams[t].id, t);
    return IdIndex<std::size_t>(std::move(entries));
}

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// Who fishes which zone on one day, for every team at once: the same answer as
// scheduledAngler, without walking the anglers once per peg. The anglers' ids are copied
// into one block, as every slot copies its angler's id and would otherwise read it from each
// angler's own record.
class Schedule {
  public:
    Schedule(const RuleView& rules, const Competition& competition, const IdIndex<std::size_t>& teams)
        : zoneCount_(rules.zones.size()),
          zoneShift_(rules.zoneShiftPerDay),
          teamCount_(competition.teams.size()) {
        startZones_.reserve(competition.anglers.size());
        for (const Angler& angler : competition.anglers) {
            const std::string* start = angler.startZone.get();
            // An angler whose start zone is not a rule zone, or whose team is unknown, gets team
            // −1 and is skipped by setDay, so such anglers get no peg of their own.
            int zone = start ? zoneIndex(rules.zones, *start) : -1;
            const std::size_t* team = zone >= 0 && angler.teamId ? teams.find(*angler.teamId) : nullptr;
            startZones_.push_back({team ? static_cast<int>(*team) : -1, zone});
            // ids_ is filled in the same order as startZones_, so position a names the same angler
            // in both.
            ids_.push_back(angler.id);
        }
    }

    // Fills the table for `day`; afterwards anglerId(team, zone) answers for that day.
    void setDay(int day) {
        // Resetting every cell drops the previous day's answers before the new day is filled.
        table_.assign(teamCount_ * zoneCount_, kNone);
        for (std::size_t a = 0; a < startZones_.size(); ++a) {
            auto [team, start] = startZones_[a];
            if (team < 0) continue;
            std::size_t zone = rotatedZoneIndex(start, day, zoneShift_, zoneCount_);
            // Row-major cell: with 4 zones, team 2 and zone 1 land in cell 2·4 + 1 = 9.
            std::size_t& cell = table_[static_cast<std::size_t>(team) * zoneCount_ + zone];
            // Only the first angler in list order claims a cell, as scheduledAngler returns the
            // first match.
            if (cell == kNone) cell = a;
        }
    }

    // The id of the angler of the team (by position) due in `zone` (by index), or none.
    std::optional<std::string_view> anglerId(std::size_t team, std::size_t zone) const {
        // Requires a prior setDay, with team below the team count and zone below the zone count.
        std::size_t angler = table_[team * zoneCount_ + zone];
        if (angler == kNone) return std::nullopt;
        return ids_[angler];
    }

  private:
    std::size_t zoneCount_;
    int zoneShift_;
    std::size_t teamCount_;
    std::vector<std::pair<int, int>> startZones_;  // per angler: team position, zone index
    PackedTexts ids_;                              // the anglers' ids, by position
    std::vector<std::size_t> table_;               // team × zone → angler position
};

// A draw order cleaned of unknown teams, with the team position of each id that stays
// (kNone for an empty text), per day and per zone list in the day's member order.
struct CleanedOrder {
    DrawOrder order;
    std::vector<std::vector<std::vector<std::size_t>>> teams;
};

CleanedOrder cleanDrawOrder(const IdIndex<std::size_t>& teams, DrawOrder order) {
    CleanedOrder cleaned;
    cleaned.teams.resize(order.size());
    for (std::size_t d = 0; d < order.size(); ++d) {
        for (auto& [zone, ids] : order[d]) {
            // One position list is added per zone list, in the day's member order, so list index k
            // in cleaned.teams matches the k-th member of the day order.
            std::vector<std::size_t>& positions = cleaned.teams[d].emplace_back();
            positions.reserve(ids.size());
            std::size_t kept = 0;
            for (std::size_t i = 0; i < ids.size(); ++i) {
                const std::size_t* team = ids[i].empty() ? nullptr : teams.find(ids[i]);
                // An unknown id is dropped, and the pegs after it close up; an empty id stays and
                // becomes an empty peg. Example: ["t1", "", "zz", "t2"] with zz unknown → ["t1",
                // "", "t2"] with positions [0, kNone, 1].
                if (!ids[i].empty() && !team) continue;
                positions.push_back(team ? *team : kNone);
                // Compaction in place: kept never exceeds i, so no unread id is overwritten.
                if (kept != i) ids[kept] = std::move(ids[i]);
                ++kept;
            }
            ids.resize(kept);
        }
    }
    cleaned.order = std::move(order);
    return cleaned;
}

// The day's substitutions whose substitute is one of `anglerIds`.
IdIndex<std::string_view> validSubstitutes(const IdIndex<std::size_t>& anglerIds, const CompetitionDay& day) {
    std::vector<IdIndex<std::string_view>::Entry> entries;
    // Only called when hasSubstitutes holds, so the dereference has a map; a substitution whose
    // substitute is not a known angler is left out, and the drawn angler keeps the peg.
    for (const auto& [drawn, substitute] : *day.substitutes)
        if (anglerIds.find(substitute)) entries.emplace_back(drawn, substitute);
    return IdIndex<std::string_view>(entries);
}

bool hasSubstitutes(const CompetitionDay& day) {
    return day.substitutes && !day.substitutes->empty();
}

// applyDrawOrder for rules known to be valid.
Competition applyValidDrawOrder(const RuleView& rules, Competition competition, DrawOrder order) {
    const IdIndex<std::size_t> teams = teamPositions(competition);
    CleanedOrder cleaned = cleanDrawOrder(teams, std::move(order));
    Schedule schedule(rules, competition, teams);
    IdIndex<std::size_t> anglerIds;  // only needed to check substitutes
    // The angler index is built only when some day names substitutes, since nothing else reads it.
    if (std::any_of(competition.days.begin(), competition.days.end(), hasSubstitutes)) {
        std::vector<IdIndex<std::size_t>::Entry> entries;
        entries.reserve(competition.anglers.size());
        for (std::size_t a = 0; a < competition.anglers.size(); ++a)
            entries.emplace_back(competition.anglers[a].id, a);
        anglerIds = IdIndex<std::size_t>(entries);
    }

    std::vector<std::optional<std::string_view>> positions;
    for (CompetitionDay& day : competition.days) {
        // Each day loses its old sub-zones first, so a day with no matching day order ends with
        // none.
        day.subZones.clear();
        // Day numbers are 1-based positions in the order; a day outside 1…order size gets no pegs.
        if (day.day < 1 || static_cast<std::size_t>(day.day) > cleaned.order.size()) continue;
        const std::size_t d = static_cast<std::size_t>(day.day) - 1;
        const DayDrawOrder& dayOrder = cleaned.order[d];
        schedule.setDay(day.day);
        const IdIndex<std::string_view> substitutes =
            hasSubstitutes(day) ? validSubstitutes(anglerIds, day) : IdIndex<std::string_view>();

        for (std::size_t z = 0; z < rules.zones.size(); ++z) {
            const std::string& zone = rules.zones[z];
            positions.clear();
            // When the zone has no list in the day's order, the index is not below size, so its
            // positions stay empty and it gets no sub-zones.
            const auto list = static_cast<std::size_t>(dayOrder.position(zone) - dayOrder.begin());
            if (list < dayOrder.size()) {
                for (std::size_t team : cleaned.teams[d][list]) {
                    std::optional<std::string_view> angler;
                    if (team != kNone) angler = schedule.anglerId(team, z);
                    // valueOr maps a drawn angler to that day's substitute and otherwise keeps the
                    // drawn id.
                    if (angler) angler = substitutes.valueOr(*angler, *angler);
                    positions.push_back(angler);
                }
            }
            // buildZoneSubZones copies each id into its slot, so the views into schedule and
            // substitutes need only last for this call.
            std::vector<SubZone> subZones = buildZoneSubZones(rules, zone, positions);
            std::move(subZones.begin(), subZones.end(), std::back_inserter(day.subZones));
        }
    }
    // The stored draw becomes the cleaned one, so unknown team ids do not survive a rebuild.
    competition.drawOrder = std::move(cleaned.order);
    return competition;
}

}  // namespace

Competition applyDrawOrder(const RuleSet& rules, Competition competition, const DrawOrder& order) {
    if (rulesHaveIssues(rules)) return competition;
    return applyValidDrawOrder(viewRules(rules), std::move(competition), order);
}

Competition reapplyDraw(const RuleSet& rules, Competition competition) {
    if (!competition.drawOrder || rulesHaveIssues(rules)) return competition;
    // The order is moved out before the competition is moved; the emptied member is overwritten by
    // the cleaned order at the end of the rebuild.
    DrawOrder order = std::move(*competition.drawOrder);
    return applyValidDrawOrder(viewRules(rules), std::move(competition), std::move(order));
}

Competition makeDraw(const RuleSet& rules, Competition competition, const RandomSource& random) {
    if (rulesHaveIssues(rules)) return competition;
    RuleView view = viewRules(rules);
    DrawOrder order = randomDrawOrder(view, competition, random);
    return applyValidDrawOrder(view, std::move(competition), std::move(order));
}

// ---- reserves and substitutes ---------------------------------------------------------------

std::vector<const Angler*> teamReserves(const RuleView& rules, const Competition& competition,
                                        std::string_view teamId) {
    std::vector<const Angler*> reserves;
    for (const Angler& angler : competition.anglers)
        if (angler.teamId == teamId && isReserve(angler, rules)) reserves.push_back(&angler);
    return reserves;
}

std::vector<const Angler*> teamReserves(const RuleSet& rules, const Competition& competition,
                                        std::string_view teamId) {
    return teamReserves(viewRules(rules), competition, teamId);
}

namespace {

// Moves what was entered under each `from` id to its `to` id. All entries are taken out
// first, so moves that form a chain (A → B while B → C) lose nothing.
template <class V>
void moveEntries(OrderedMap<V>& map, const std::vector<std::pair<std::string, std::string>>& moves) {
    std::vector<std::pair<std::string, V>> taken;
    for (const auto& [from, to] : moves) {
        // Each value is copied out and its key erased before any value is set, so a move's target
        // can also be another move's source.
        if (const V* value = map.find(from)) {
            taken.emplace_back(to, *value);
            map.erase(from);
        }
    }
    for (auto& [to, value] : taken) map.set(to, std::move(value));
}

}  // namespace

Competition setSubstitute(const RuleSet& rules, Competition competition, int day,
                          const std::string& scheduledId, const std::optional<std::string>& chosen) {
    if (rulesHaveIssues(rules)) return competition;
    for (CompetitionDay& current : competition.days) {
        if (current.day != day) continue;
        // Works on a copy of the day's substitutes, or an empty map, and writes it back only at
        // the end.
        OrderedMap<std::string> substitutes = current.substitutes.value_or(OrderedMap<std::string>{});
        auto fisherOf = [&](const std::string& id) {
            const std::string* substitute = substitutes.find(id);
            return substitute ? *substitute : id;
        };
        // fisherOf gives who actually fishes a drawn angler's peg, so before and after compare
        // fishers rather than map entries.
        std::string before = fisherOf(scheduledId);

        // The pegs whose fisher changes: the scheduled angler's, and any peg that the chosen
        // angler leaves to stand in here. Their entries follow the peg.
        std::vector<std::pair<std::string, std::string>> moves;
        if (chosen) {
            std::vector<std::string> released;
            // The chosen angler may already stand in for someone else; that peg goes back to its
            // drawn angler, together with what was entered there. Example: with {B → R}, choosing
            // R for A releases B and moves R's entries to B, then moves A's entries to R.
            for (const auto& [drawn, substitute] : substitutes)
                if (substitute == *chosen) released.push_back(drawn);
            for (const std::string& drawn : released) {
                substitutes.erase(drawn);
                if (drawn != scheduledId) moves.emplace_back(*chosen, drawn);
            }
        }
        // No choice, or choosing the scheduled angler itself, removes the substitution.
        if (chosen && *chosen != scheduledId)
            substitutes.set(scheduledId, *chosen);
        else
            substitutes.erase(scheduledId);
        std::string after = fisherOf(scheduledId);
        // An unchanged fisher means no entries move.
        if (before != after) moves.emplace_back(before, after);

        moveEntries(current.catches, moves);
        moveEntries(current.anglerPenalties, moves);
        // An emptied map becomes absent, so hasSubstitutes is false for the day.
        if (substitutes.empty())
            current.substitutes.reset();
        else
            current.substitutes = std::move(substitutes);
    }
    // Every day with this number has been edited; the rebuild then puts the new fishers into the
    // slots.
    return reapplyDraw(rules, std::move(competition));
}

// ---- problems ---------------------------------------------------------------------------------

namespace {

// Whether an angler would meet a zone twice: the day offsets modulo the zone count repeat.
bool zonesRepeat(const RuleView& rules) {
    std::size_t zoneCount = rules.zones.size();
    if (zoneCount == 0 || rules.days < 1) return false;
    // More days than zones forces a repeat by pigeonhole, with no need to check offsets.
    if (static_cast<std::size_t>(rules.days) > zoneCount) return true;  // more days than zones
    std::vector<bool> seen(zoneCount, false);
    for (int day = 1; day <= rules.days; ++day) {
        // With start 0 the result is the day's offset alone; two days with the same offset send
        // every angler back to the same zone. Example: 4 zones, shift 2, 3 days → offsets 0, 2, 0.
        std::size_t offset = rotatedZoneIndex(0, day, rules.zoneShiftPerDay, zoneCount);
        if (seen[offset]) return true;
        seen[offset] = true;
    }
    return false;
}

}  // namespace

std::vector<DrawProblem> drawProblems(const RuleSet& rules, const Competition& competition) {
    RuleView view = viewRules(rules);
    std::vector<DrawProblem> problems;
    if (zonesRepeat(view)) problems.push_back({DrawProblemKind::zoneRepeats, "", ""});
    if (competition.teams.size() < 2) problems.push_back({DrawProblemKind::tooFewTeams, "", ""});

    // Counts anglers per team id and start zone; the views point into the competition's anglers.
    std::map<std::pair<std::string_view, std::string_view>, int> startsPerTeamZone;
    for (const Angler& angler : competition.anglers)
        if (angler.teamId && angler.startZone.hasValue())
            ++startsPerTeamZone[{*angler.teamId, angler.startZone.value()}];
    // Only rule zones are looked up, so repeated start zones outside the rules are not reported;
    // the report names the team by its name.
    for (const Team& team : competition.teams)
        for (const std::string& zone : view.zones) {
            auto it = startsPerTeamZone.find({team.id, zone});
            if (it != startsPerTeamZone.end() && it->second > 1)
                problems.push_back({DrawProblemKind::duplicateZone, team.name, zone});
        }
    return problems;
}

std::string_view drawProblemKindName(DrawProblemKind kind) {
    switch (kind) {
        case DrawProblemKind::zoneRepeats:
            return "zoneRepeats";
        case DrawProblemKind::tooFewTeams:
            return "tooFewTeams";
        case DrawProblemKind::duplicateZone:
            return "duplicateZone";
    }
    // Reached only for a value outside the enumerators.
    return "";
}

Json toJson(const DrawProblem& problem) {
    Json json = {{"kind", drawProblemKindName(problem.kind)}};
    // Only duplicateZone carries a team and a zone; the other kinds serialise as their name alone.
    if (problem.kind == DrawProblemKind::duplicateZone) {
        json["team"] = problem.team;
        json["zone"] = problem.zone;
    }
    return json;
}

// ---- days and rules ---------------------------------------------------------------------------

Competition reconcileDays(const RuleSet& rules, Competition competition) {
    if (rulesHaveIssues(rules)) return competition;
    int dayCount = viewRules(rules).days;
    // Days beyond the count are dropped unless hasCatches holds for them; days numbered below 1
    // are not touched here.
    std::erase_if(competition.days,
                  [&](const CompetitionDay& day) { return day.day > dayCount && !hasCatches(day); });
    std::unordered_set<int> present;
    for (const CompetitionDay& day : competition.days) present.insert(day.day);
    // Missing numbers from 1 to the count are added as empty days and sorted into place below.
    for (int number = 1; number <= dayCount; ++number) {
        if (present.contains(number)) continue;
        CompetitionDay day;
        day.day = number;
        competition.days.push_back(std::move(day));
    }
    // A stable sort keeps days with the same number in their existing relative order.
    std::stable_sort(competition.days.begin(), competition.days.end(),
                     [](const CompetitionDay& a, const CompetitionDay& b) { return a.day < b.day; });
    // The rebuild gives the added days their sub-zones from the stored draw order.
    return reapplyDraw(rules, std::move(competition));
}

std::vector<std::string> sittingOut(const CompetitionDay& day, std::string_view zone) {
    std::vector<std::string> drawn;
    // A day without substitutes has no one sitting out.
    if (!day.substitutes) return drawn;
    for (const auto& substitution : *day.substitutes) {
        // Not a structured binding: clang does not let a lambda capture one.
        const auto& reserve = substitution.second;
        // The reserve counts only when it holds an angler slot in this zone on this day; its drawn
        // angler is then listed.
        const bool fishesHere = std::any_of(day.subZones.begin(), day.subZones.end(), [&](const SubZone& s) {
            return s.zone == zone && std::any_of(s.slots.begin(), s.slots.end(), [&](const Slot& slot) {
                       return slot.kind == SlotKind::angler && slot.anglerId == reserve;
                   });
        });
        if (fishesHere) drawn.push_back(substitution.first);
    }
    return drawn;
}

}  // namespace vb
