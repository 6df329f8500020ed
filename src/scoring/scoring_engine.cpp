#include "scoring/scoring_engine.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <numeric>
#include <span>

#include "model/id_index.h"

namespace vb {

double computeCatchPoints(const RuleView& rules, double fish, double weightKg) {
    switch (rules.catchMode) {
        case CatchMode::weightOnly:
            return weightKg * rules.pointsPerKg;
        case CatchMode::fishOnly:
            return fish * rules.pointsPerFish;
        case CatchMode::fishAndWeight:
            break;
    }
    return fish * rules.pointsPerFish + weightKg * rules.pointsPerKg;
}

double computeCatchPoints(const RuleSet& rules, double fish, double weightKg) {
    return computeCatchPoints(viewRules(rules), fish, weightKg);
}

std::optional<double> numberOfKey(std::string_view key) {
    double value = 0;
    auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), value);
    if (error != std::errc() || end != key.data() + key.size() || formatJsNumber(value) != key)
        return std::nullopt;
    return value;
}

namespace {

// A handicap table keyed by number: the entry for a rating or category is the one whose
// key is that number written as text.
class HandicapShares {
  public:
    explicit HandicapShares(const HandicapTable& table) {
        for (const auto& [key, fraction] : table)
            if (auto number = numberOfKey(key)) shares_.emplace_back(*number, fraction);
    }

    double of(const double* key) const {
        if (!key) return 0;
        for (const auto& [number, fraction] : shares_)
            if (number == *key) return fraction;
        return 0;
    }

  private:
    std::vector<std::pair<double, double>> shares_;
};

struct Handicaps {
    explicit Handicaps(const RuleView& rules) : helperRating(rules.helperRating), category(rules.category) {}

    double of(const Angler* angler) const {
        if (!angler) return 0;
        double helper = angler->helperRating ? helperRating.of(&*angler->helperRating) : 0.0;
        return helper + category.of(angler->category.get());
    }

    HandicapShares helperRating;
    HandicapShares category;
};

}  // namespace

double anglerHandicap(const RuleView& rules, const Angler* angler) {
    return Handicaps(rules).of(angler);
}

double anglerHandicap(const RuleSet& rules, const Angler* angler) {
    return anglerHandicap(viewRules(rules), angler);
}

bool isBlankCatch(const SlotResult& slot) {
    return slot.adjustedCatchPoints == 0 && slot.fish == 0 && slot.weightKg == 0;
}

AnglersById anglersById(const Competition& competition) {
    AnglersById byId;
    byId.reserve(competition.anglers.size());
    for (const Angler& angler : competition.anglers) byId.try_emplace(angler.id, &angler);
    return byId;
}

namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// What scoring needs of each angler, worked out once and kept together so that a slot does
// not reach into the angler's record.
struct AnglerFacts {
    double handicap = 0;
    std::size_t team = kNone;             // position in the team list; kNone: none or unknown
    const std::string* teamId = nullptr;  // the team's id text; nullptr: no team
};

// The anglers that scoring looks up by id.
struct AnglerTable {
    // `teams` gives the position of each known team id; the facts then point at the team's own
    // id, which the many slots of a team share.
    AnglerTable(const RuleView& rules, std::vector<const Angler*> list, const std::vector<Team>& teamList,
                const IdIndex<std::size_t>& teams)
        : anglers(std::move(list)) {
        Handicaps handicaps(rules);
        std::vector<IdIndex<std::size_t>::Entry> entries;
        entries.reserve(anglers.size());
        facts.reserve(anglers.size());
        for (std::size_t i = 0; i < anglers.size(); ++i) {
            const Angler& angler = *anglers[i];
            entries.emplace_back(angler.id, i);
            AnglerFacts& fact = facts.emplace_back();
            fact.handicap = handicaps.of(&angler);
            if (angler.teamId) {
                fact.team = teams.valueOr(*angler.teamId, kNone);
                fact.teamId = fact.team != kNone ? &teamList[fact.team].id : &*angler.teamId;
            }
        }
        byId = IdIndex<std::size_t>(std::move(entries));
    }

    // Position in `anglers` of the first angler with that id, or kNone.
    std::size_t indexOf(std::string_view id) const { return byId.valueOr(id, kNone); }
    // The same for the angler drawn at a slot; kNone for empty and filler slots.
    std::size_t indexOf(const Slot& slot) const {
        return slot.kind == SlotKind::angler ? indexOf(slot.anglerId) : kNone;
    }

    std::vector<const Angler*> anglers;
    std::vector<AnglerFacts> facts;
    IdIndex<std::size_t> byId;
};

// A day's catches by angler id. Score cards are typed peg after peg, so a slot's catch is
// most often the one after the previous slot's: that one is tried first, and the index by id
// is built only once the order differs.
class DayCatches {
  public:
    explicit DayCatches(const OrderedMap<CatchEntry>& catches) : catches_(catches) {}

    const CatchEntry* of(std::string_view id) {
        const auto at = [&](std::size_t position) -> const auto& {
            return *(catches_.begin() + position);
        };
        if (next_ < catches_.size() && at(next_).first == id) return &at(next_++).second;
        // A filler repeats the peg just scored.
        if (next_ > 0 && at(next_ - 1).first == id) return &at(next_ - 1).second;
        if (!indexed_) {
            std::vector<IdIndex<std::size_t>::Entry> entries;
            entries.reserve(catches_.size());
            for (std::size_t i = 0; i < catches_.size(); ++i) entries.emplace_back(at(i).first, i);
            index_ = IdIndex<std::size_t>(std::move(entries));
            indexed_ = true;
        }
        const std::size_t* position = index_.find(id);
        if (!position) return nullptr;
        next_ = *position + 1;
        return &at(*position).second;
    }

  private:
    const OrderedMap<CatchEntry>& catches_;
    std::size_t next_ = 0;  // where the next slot's catch is looked for first
    bool indexed_ = false;
    IdIndex<std::size_t> index_;
};

// Lookups of one day: each slot's catch, and the angler standing at each peg for fillers.
struct DayLookup {
    explicit DayLookup(const CompetitionDay& day) : catches(day.catches) {
        auto hasFiller = [](const SubZone& subZone) {
            return std::any_of(subZone.slots.begin(), subZone.slots.end(),
                               [](const Slot& slot) { return slot.kind == SlotKind::filler; });
        };
        if (std::none_of(day.subZones.begin(), day.subZones.end(), hasFiller)) return;
        std::vector<IdIndex<std::string_view>::Entry> pegs;
        for (const SubZone& subZone : day.subZones)
            for (const Slot& slot : subZone.slots)
                if (slot.kind == SlotKind::angler) pegs.emplace_back(slot.peg, slot.anglerId);
        // A repeated peg label names its last angler, as a map filled in peg order would.
        std::reverse(pegs.begin(), pegs.end());
        anglerAtPeg = IdIndex<std::string_view>(std::move(pegs));
    }

    DayCatches catches;
    IdIndex<std::string_view> anglerAtPeg;
};

// A per-day map of the competition (penalties, bonus) taken to positions in a list of ids.
template <class V, class PositionOf>
std::vector<V> byPosition(const OrderedMap<V>& map, std::size_t count, PositionOf positionOf) {
    std::vector<V> values(count, V{});
    for (const auto& [id, value] : map)
        if (std::size_t position = positionOf(id); position != kNone) values[position] = value;
    return values;
}

int compareSlots(const RuleView& rules, const SlotResult& a, const SlotResult& b) {
    for (ZoneTieBreaker tieBreaker : rules.zonePlacing.tieBreakers) {
        int c = 0;
        switch (tieBreaker) {
            case ZoneTieBreaker::adjustedCatchPoints:
                c = higherFirst(a.adjustedCatchPoints, b.adjustedCatchPoints);
                break;
            case ZoneTieBreaker::catchPoints:
                c = higherFirst(a.catchPoints, b.catchPoints);
                break;
            case ZoneTieBreaker::fishCount:
                c = higherFirst(a.fish, b.fish);
                break;
            case ZoneTieBreaker::weight:
                c = higherFirst(a.weightKg, b.weightKg);
                break;
        }
        if (c != 0) return c;
    }
    return 0;
}

// Empties `item` for new figures, except that its member `kept` keeps its heap block: results
// computed again into the same place then need no new block for it.
template <class T, class M>
void renew(T& item, M T::*kept) {
    T fresh;
    std::swap(fresh.*kept, item.*kept);
    item = std::move(fresh);
}

// Scores one sub-zone into `out`, one result per slot (whatever `out` held is replaced), and
// sets, per slot, the angler's position in the angler table in `anglerOfSlot` (kNone for
// other slots and unknown anglers).
void placeSlots(const RuleView& rules, DayLookup& day, const AnglerTable& anglers, const SubZone& subZone,
                std::span<SlotResult> out, std::span<std::size_t> anglerOfSlot) {
    for (std::size_t i = 0; i < subZone.slots.size(); ++i) {
        const Slot& slot = subZone.slots[i];
        // Every member is set: `out` may hold an earlier computation's slots.
        SlotResult& result = out[i];
        result.zone = subZone.zone;
        result.subZone = subZone.index;
        result.peg = slot.peg;
        result.kind = slot.kind;
        result.anglerId.reset();
        result.teamId.reset();
        result.fish = result.weightKg = result.handicap = result.zonePoints = 0;
        result.position.reset();

        const CatchEntry* entry = nullptr;
        const std::size_t angler = anglers.indexOf(slot);
        if (slot.kind == SlotKind::angler) {
            result.anglerId = slot.anglerId;
            entry = day.catches.of(slot.anglerId);
            if (angler != kNone) {
                const AnglerFacts& fact = anglers.facts[angler];
                result.handicap = fact.handicap;
                if (fact.teamId) result.teamId = *fact.teamId;
            }
        } else if (slot.kind == SlotKind::filler) {
            if (const std::string_view* source = day.anglerAtPeg.find(slot.sourcePeg)) {
                std::size_t repeated = anglers.indexOf(*source);
                entry = day.catches.of(*source);
                if (rules.fillerKeepsHandicap && repeated != kNone)
                    result.handicap = anglers.facts[repeated].handicap;
            }
        }
        if (entry) {
            result.fish = entry->fish;
            result.weightKg = entry->weightKg;
            result.groups = entry->groups;
        } else {
            result.groups.reset();
        }
        result.catchPoints = computeCatchPoints(rules, result.fish, result.weightKg);
        result.adjustedCatchPoints = result.catchPoints + result.catchPoints * result.handicap;
        anglerOfSlot[i] = angler;
    }

    auto slots = out.first(subZone.slots.size());
    std::vector<SlotResult*> ranked;
    ranked.reserve(slots.size());
    for (SlotResult& slot : slots)
        if (!isBlankCatch(slot)) ranked.push_back(&slot);
    std::vector<double> positions = rankWithTies(
        ranked, [&](const SlotResult* a, const SlotResult* b) { return compareSlots(rules, *a, *b); },
        rules.zonePlacing.equalPositions);

    const auto n = static_cast<double>(slots.size());
    const bool descending = rules.zonePlacing.scheme == PlacingScheme::descending;
    for (std::size_t i = 0; i < ranked.size(); ++i) {
        ranked[i]->position = positions[i];
        ranked[i]->zonePoints = descending ? n + 1 - positions[i] : positions[i];
    }
    if (rules.zonePlacing.blankCatch == BlankCatch::lastPlace)
        for (SlotResult& slot : slots)
            if (!slot.position) slot.zonePoints = descending ? 1 : n;
}

// Sum in list order, as the totals are defined.
double sum(const std::vector<double>& values) {
    return std::accumulate(values.begin(), values.end(), 0.0);
}

// Position of the first of each id among `ids`: items sharing an id share what is gathered
// for it.
template <class T, class Id>
std::vector<std::size_t> firstOfEachId(const std::vector<T>& items, Id id, IdIndex<std::size_t>& index) {
    std::vector<IdIndex<std::size_t>::Entry> entries;
    entries.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) entries.emplace_back(id(items[i]), i);
    index = IdIndex<std::size_t>(std::move(entries));
    std::vector<std::size_t> first;
    first.reserve(items.size());
    for (const T& item : items) first.push_back(*index.find(id(item)));
    return first;
}

// What one computation looks up, worked out once from the rules and the competition.
struct Scoring {
    Scoring(const RuleView& ruleView, const Competition& scored)
        : rules(ruleView),
          competition(scored),
          descending(rules.zonePlacing.scheme == PlacingScheme::descending),
          bonusValue(rules.team.bonusIsNumberOfTeams ? static_cast<double>(competition.teams.size())
                                                     : rules.team.bonusPoints),
          firstTeam(firstOfEachId(
              competition.teams, [](const Team& team) -> std::string_view { return team.id; }, teamsById)),
          anglers(rules, anglerList(competition), competition.teams, teamsById),
          firstAngler(competition.anglers.size()) {
        // Without repeated ids every angler is the first of its own.
        std::iota(firstAngler.begin(), firstAngler.end(), std::size_t{0});
        if (anglers.byId.size() < competition.anglers.size())
            for (std::size_t i = 0; i < competition.anglers.size(); ++i)
                firstAngler[i] = anglers.indexOf(competition.anglers[i].id);
    }

    static std::vector<const Angler*> anglerList(const Competition& competition) {
        std::vector<const Angler*> list;
        list.reserve(competition.anglers.size());
        for (const Angler& angler : competition.anglers) list.push_back(&angler);
        return list;
    }

    const RuleView& rules;
    const Competition& competition;
    const bool descending;
    const double bonusValue;
    // Slots are gathered under the first angler or team of an id; repeats read the same.
    IdIndex<std::size_t> teamsById;
    const std::vector<std::size_t> firstTeam;
    const AnglerTable anglers;
    std::vector<std::size_t> firstAngler;
};

// What a day's slots add up to per angler and per team, kept from day to day so that one
// block serves all days.
struct DaySums {
    struct AnglerSum {
        std::size_t firstSlot = kNone;  // the angler's peg and catch of the day come from it
        double zonePoints = 0;
    };
    struct TeamSum {
        std::vector<double> zonePoints;
        double fish = 0;
        double weightKg = 0;
    };
    std::vector<AnglerSum> anglers;
    std::vector<TeamSum> teams;
};

// The angler and team results of day `k` from its slots, `anglerOfSlot` giving each slot's
// angler in the angler table; positions are left to the rankings.
void scoreDay(const Scoring& scoring, std::size_t k, const std::vector<SlotResult>& slots,
              const std::vector<std::size_t>& anglerOfSlot, DaySums& sums, Results& results) {
    const RuleView& rules = scoring.rules;
    const CompetitionDay& day = scoring.competition.days[k];
    const AnglerTable& anglers = scoring.anglers;
    const std::size_t anglerCount = results.anglers.size();
    const std::size_t teamCount = results.teams.size();

    sums.anglers.assign(anglerCount, DaySums::AnglerSum{});
    sums.teams.resize(teamCount);
    for (DaySums::TeamSum& team : sums.teams) {
        team.zonePoints.clear();
        team.fish = team.weightKg = 0;
    }
    for (std::size_t s = 0; s < slots.size(); ++s) {
        const SlotResult& slot = slots[s];
        const std::size_t angler = anglerOfSlot[s];
        if (angler == kNone) continue;
        DaySums::AnglerSum& gathered = sums.anglers[angler];
        if (gathered.firstSlot == kNone) gathered.firstSlot = s;
        gathered.zonePoints += slot.zonePoints;
        if (const std::size_t team = anglers.facts[angler].team; team != kNone) {
            DaySums::TeamSum& teamDay = sums.teams[team];
            teamDay.zonePoints.push_back(slot.zonePoints);
            teamDay.fish += slot.fish;
            teamDay.weightKg += slot.weightKg;
        }
    }

    // Individual: an angler slot scores the angler's own catch of the day, and without one
    // the catch counts for nothing; the penalty applies either way. A repeated id shares the
    // first angler's day.
    const std::vector<double> anglerPenalties = byPosition(
        day.anglerPenalties, anglerCount, [&](std::string_view id) { return anglers.indexOf(id); });
    for (std::size_t i = 0; i < anglerCount; ++i) {
        const std::size_t first = scoring.firstAngler[i];
        const DaySums::AnglerSum& gathered = sums.anglers[first];
        AnglerDayResult& result = results.anglers[i].days[k];
        result.day = day.day;
        if (gathered.firstSlot != kNone) {
            const SlotResult& slot = slots[gathered.firstSlot];
            result.peg = slot.peg;
            result.fish = slot.fish;
            result.weightKg = slot.weightKg;
        } else {
            result.peg.reset();
            result.fish = result.weightKg = 0;
        }
        result.zonePoints = gathered.zonePoints;
        result.penalty = anglerPenalties[first];
        result.points =
            scoring.descending ? result.zonePoints - result.penalty : result.zonePoints + result.penalty;
        if (rules.individual.penaltyFloorZero && result.points < 0) result.points = 0;
    }

    // Teams: the counted zone points, bonus and penalty.
    auto teamPosition = [&](std::string_view id) { return scoring.teamsById.valueOr(id, kNone); };
    const std::vector<double> teamPenalties = byPosition(day.teamPenalties, teamCount, teamPosition);
    const std::vector<bool> teamBonus = byPosition(day.teamBonus, teamCount, teamPosition);
    for (std::size_t t = 0; t < teamCount; ++t) {
        const std::size_t first = scoring.firstTeam[t];
        DaySums::TeamSum& gathered = sums.teams[first];
        TeamDayResult& result = results.teams[t].days[k];
        result.day = day.day;
        // Sorted and cut in place: doing it again for a team that shares the id changes nothing.
        std::vector<double>& counted = gathered.zonePoints;
        if (rules.team.countBest) {
            auto keep = static_cast<std::size_t>(std::max(*rules.team.countBest, 0));
            if (scoring.descending)
                std::sort(counted.begin(), counted.end(), std::greater<>());
            else
                std::sort(counted.begin(), counted.end());
            if (counted.size() > keep) counted.resize(keep);
        }
        result.zonePoints = sum(counted);
        result.fish = gathered.fish;
        result.weightKg = gathered.weightKg;
        result.bonus = teamBonus[first] ? scoring.bonusValue : 0;
        result.penalty = teamPenalties[first];
        result.points = scoring.descending ? result.zonePoints + result.bonus - result.penalty
                                           : result.zonePoints - result.bonus + result.penalty;
    }
}

int comparePoints(const Scoring& scoring, double a, double b) {
    return scoring.descending ? higherFirst(a, b) : lowerFirst(a, b);
}

// Rankings compare small keys gathered once, not the results spread over the heap.
struct TeamKey {
    double points, fish, weightKg;
};
struct AnglerKey {
    bool fished;
    double points, fish, weightKg, affiliationNo;
};

// What a tie-breaker compares, higher first.
double tieBreakerValue(TeamTieBreaker tieBreaker, const TeamKey& key) {
    return tieBreaker == TeamTieBreaker::totalFish ? key.fish : key.weightKg;
}
double tieBreakerValue(IndividualTieBreaker tieBreaker, const AnglerKey& key) {
    switch (tieBreaker) {
        case IndividualTieBreaker::totalFish:
            return key.fish;
        case IndividualTieBreaker::totalWeight:
            return key.weightKg;
        case IndividualTieBreaker::affiliationNumberDescending:
            break;
    }
    return key.affiliationNo;
}

// The first of `tieBreakers` whose values of a and b differ, or null.
template <class TieBreaker, class Key>
std::optional<TieBreaker> decidingTieBreaker(const std::vector<TieBreaker>& tieBreakers, const Key& a,
                                             const Key& b) {
    for (TieBreaker tieBreaker : tieBreakers)
        if (higherFirst(tieBreakerValue(tieBreaker, a), tieBreakerValue(tieBreaker, b)) != 0)
            return tieBreaker;
    return std::nullopt;
}

template <class TieBreaker, class Key>
int compareByTieBreakers(const std::vector<TieBreaker>& tieBreakers, const Key& a, const Key& b) {
    std::optional<TieBreaker> decided = decidingTieBreaker(tieBreakers, a, b);
    return decided ? higherFirst(tieBreakerValue(*decided, a), tieBreakerValue(*decided, b)) : 0;
}

// Equal before any tie-breaker: equal points, and for anglers, both fished or neither did.
bool equalBeforeTieBreakers(const Scoring& scoring, const TeamKey& a, const TeamKey& b) {
    return comparePoints(scoring, a.points, b.points) == 0;
}
bool equalBeforeTieBreakers(const Scoring& scoring, const AnglerKey& a, const AnglerKey& b) {
    return a.fished == b.fished && comparePoints(scoring, a.points, b.points) == 0;
}

int compareTeams(const Scoring& scoring, const TeamKey& a, const TeamKey& b) {
    if (int c = comparePoints(scoring, a.points, b.points)) return c;
    return compareByTieBreakers(scoring.rules.team.tieBreakers, a, b);
}

// The anglers who fished rank ahead of the others before any points count.
int compareAnglers(const Scoring& scoring, const AnglerKey& a, const AnglerKey& b) {
    if (a.fished != b.fished) return a.fished ? -1 : 1;
    if (int c = comparePoints(scoring, a.points, b.points)) return c;
    return compareByTieBreakers(scoring.rules.individual.tieBreakers, a, b);
}

std::vector<double> rankTeams(const Scoring& scoring, const std::vector<TeamKey>& keys,
                              EqualPositions equal) {
    auto compare = [&](const TeamKey& a, const TeamKey& b) { return compareTeams(scoring, a, b); };
    return rankWithTies(keys, compare, equal);
}

// The neighbours of the final order (by position, ties in list order) that only a tie-breaker
// separated; `id(i)` is the id of item i.
template <class TieBreaker, class Key, class Id>
void listTieBreaks(const Scoring& scoring, const std::vector<TieBreaker>& tieBreakers,
                   const std::vector<Key>& keys, const std::vector<double>& positions, Id id,
                   std::vector<TieBreak>& out) {
    out.clear();
    std::vector<std::size_t> order(positions.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return positions[a] < positions[b]; });
    for (std::size_t i = 1; i < order.size(); ++i) {
        const Key& a = keys[order[i - 1]];
        const Key& b = keys[order[i]];
        if (!equalBeforeTieBreakers(scoring, a, b)) continue;
        std::optional<TieBreaker> decided = decidingTieBreaker(tieBreakers, a, b);
        if (!decided) continue;  // tied after every tie-breaker
        out.push_back({{id(order[i - 1]), id(order[i])},
                       {positions[order[i - 1]], positions[order[i]]},
                       tieBreakerName(*decided),
                       {tieBreakerValue(*decided, a), tieBreakerValue(*decided, b)}});
    }
}

// The day positions of the teams on day `k`.
void rankTeamDay(const Scoring& scoring, std::size_t k, Results& results) {
    std::vector<TeamKey> keys;
    keys.reserve(results.teams.size());
    for (const TeamResult& team : results.teams)
        keys.push_back({team.days[k].points, team.days[k].fish, team.days[k].weightKg});
    const std::vector<double> positions = rankTeams(scoring, keys, scoring.rules.team.dayEqualPositions);
    for (std::size_t t = 0; t < positions.size(); ++t) results.teams[t].days[k].position = positions[t];
}

// Totals over the days, final individual positions and final team positions.
void totalAndRank(const Scoring& scoring, Results& results) {
    const RuleView& rules = scoring.rules;
    for (AnglerResult& result : results.anglers) {
        result.fished = false;
        result.totalFish = result.totalWeightKg = result.totalPoints = 0;
        for (const AnglerDayResult& day : result.days) {
            result.fished = result.fished || day.peg.has_value();
            result.totalFish += day.fish;
            result.totalWeightKg += day.weightKg;
            result.totalPoints += day.points;
        }
    }
    for (TeamResult& result : results.teams) {
        result.totalFish = result.totalWeightKg = result.totalPoints = 0;
        for (const TeamDayResult& day : result.days) {
            result.totalFish += day.fish;
            result.totalWeightKg += day.weightKg;
            result.totalPoints += day.points;
        }
    }

    std::vector<AnglerKey> anglerKeys;
    anglerKeys.reserve(results.anglers.size());
    for (std::size_t i = 0; i < results.anglers.size(); ++i) {
        const AnglerResult& result = results.anglers[i];
        anglerKeys.push_back({result.fished, result.totalPoints, result.totalFish, result.totalWeightKg,
                              static_cast<double>(scoring.competition.anglers[i].affiliationNo.value_or(0))});
    }
    auto compare = [&](const AnglerKey& a, const AnglerKey& b) { return compareAnglers(scoring, a, b); };
    std::vector<double> positions = rankWithTies(anglerKeys, compare, rules.individual.equalPositions);
    for (std::size_t i = 0; i < positions.size(); ++i) results.anglers[i].position = positions[i];
    listTieBreaks(
        scoring, rules.individual.tieBreakers, anglerKeys, positions,
        [&](std::size_t i) { return results.anglers[i].anglerId; }, results.tieBreaks.individual);

    std::vector<TeamKey> teamKeys;
    teamKeys.reserve(results.teams.size());
    for (const TeamResult& team : results.teams)
        teamKeys.push_back({team.totalPoints, team.totalFish, team.totalWeightKg});
    positions = rankTeams(scoring, teamKeys, rules.team.overallEqualPositions);
    for (std::size_t t = 0; t < positions.size(); ++t) results.teams[t].position = positions[t];
    listTieBreaks(
        scoring, rules.team.tieBreakers, teamKeys, positions,
        [&](std::size_t t) { return results.teams[t].teamId; }, results.tieBreaks.teams);
}

// Whether `results` is laid out as a computation of `competition` would lay it out: the same
// anglers, teams and days, and on day `k`, whose slot results are kept, the same slots; the
// other days are held to their number of slots only, which reading them all again would cost.
bool laidOutFor(const Results& results, const Competition& competition, std::size_t k) {
    const std::size_t dayCount = competition.days.size();
    if (results.anglers.size() != competition.anglers.size() ||
        results.teams.size() != competition.teams.size() || results.slots.size() != dayCount)
        return false;
    for (std::size_t i = 0; i < results.anglers.size(); ++i) {
        const AnglerResult& result = results.anglers[i];
        if (result.anglerId != competition.anglers[i].id || result.teamId != competition.anglers[i].teamId ||
            result.days.size() != dayCount)
            return false;
    }
    for (std::size_t t = 0; t < results.teams.size(); ++t)
        if (results.teams[t].teamId != competition.teams[t].id || results.teams[t].days.size() != dayCount)
            return false;
    for (std::size_t d = 0; d < dayCount; ++d) {
        const CompetitionDay& day = competition.days[d];
        auto found = results.slots.find(day.day);
        if (found == results.slots.end()) return false;  // also where two days share a number
        const std::vector<SlotResult>& slots = found->second;
        std::size_t at = 0;
        for (const SubZone& subZone : day.subZones) {
            if (d != k) {
                at += subZone.slots.size();
                continue;
            }
            for (const Slot& drawn : subZone.slots) {
                if (at == slots.size()) return false;
                const SlotResult& slot = slots[at++];
                if (slot.zone != subZone.zone || slot.subZone != subZone.index || slot.peg != drawn.peg ||
                    slot.kind != drawn.kind ||
                    (drawn.kind == SlotKind::angler && slot.anglerId != drawn.anglerId))
                    return false;
            }
        }
        if (at != slots.size()) return false;
    }
    return true;
}

// Which sub-zones of `day` read the catch of one of `anglerIds`: those where the angler is
// drawn and those with a filler repeating the angler's peg.
std::vector<bool> subZonesReading(const CompetitionDay& day, const std::vector<std::string>& anglerIds) {
    std::vector<bool> reading(day.subZones.size(), false);
    if (anglerIds.empty()) return reading;
    std::vector<std::string_view> pegs;
    for (std::size_t z = 0; z < day.subZones.size(); ++z)
        for (const Slot& slot : day.subZones[z].slots)
            if (slot.kind == SlotKind::angler &&
                std::find(anglerIds.begin(), anglerIds.end(), slot.anglerId) != anglerIds.end()) {
                reading[z] = true;
                pegs.push_back(slot.peg);
            }
    if (pegs.empty()) return reading;
    for (std::size_t z = 0; z < day.subZones.size(); ++z)
        for (const Slot& slot : day.subZones[z].slots)
            if (slot.kind == SlotKind::filler &&
                std::find(pegs.begin(), pegs.end(), slot.sourcePeg) != pegs.end())
                reading[z] = true;
    return reading;
}

}  // namespace

std::vector<SlotResult> placeSubZone(const RuleView& rules, const CompetitionDay& day, const SubZone& subZone,
                                     const AnglersById& anglers) {
    std::vector<const Angler*> list;
    list.reserve(anglers.size());
    for (const auto& [id, angler] : anglers) list.push_back(angler);
    const AnglerTable table(rules, std::move(list), {}, IdIndex<std::size_t>());
    std::vector<SlotResult> out(subZone.slots.size());
    std::vector<std::size_t> anglerOfSlot(subZone.slots.size());
    DayLookup lookup(day);
    placeSlots(rules, lookup, table, subZone, out, anglerOfSlot);
    return out;
}

Results computeResults(const RuleSet& rules, const Competition& competition) {
    return computeResults(viewRules(rules), competition);
}

Results computeResults(const RuleView& rules, const Competition& competition) {
    Results results;
    recomputeResults(rules, competition, results);
    return results;
}

void recomputeResults(const RuleView& rules, const Competition& competition, Results& results) {
    const Scoring scoring(rules, competition);
    const std::size_t dayCount = competition.days.size();

    results.anglers.resize(competition.anglers.size());
    for (std::size_t i = 0; i < competition.anglers.size(); ++i) {
        AnglerResult& result = results.anglers[i];
        renew(result, &AnglerResult::days);
        result.anglerId = competition.anglers[i].id;
        result.teamId = competition.anglers[i].teamId;
        result.days.resize(dayCount);
    }
    results.teams.resize(competition.teams.size());
    for (std::size_t t = 0; t < competition.teams.size(); ++t) {
        TeamResult& result = results.teams[t];
        renew(result, &TeamResult::days);
        result.teamId = competition.teams[t].id;
        result.days.resize(dayCount);
    }
    // Slots of days the competition no longer has go; the others are computed again in place.
    std::erase_if(results.slots, [&](const auto& entry) {
        return std::none_of(competition.days.begin(), competition.days.end(),
                            [&](const CompetitionDay& day) { return day.day == entry.first; });
    });

    DaySums sums;
    std::vector<std::size_t> anglerOfSlot;
    for (std::size_t k = 0; k < dayCount; ++k) {
        const CompetitionDay& day = competition.days[k];
        DayLookup lookup(day);
        std::size_t slotCount = 0;
        for (const SubZone& subZone : day.subZones) slotCount += subZone.slots.size();
        // A repeated day number keeps the last of its days' slots, as the first are overwritten.
        std::vector<SlotResult>& slots = results.slots[day.day];
        slots.resize(slotCount);
        anglerOfSlot.resize(slotCount);
        for (std::size_t at = 0; const SubZone& subZone : day.subZones) {
            const std::size_t size = subZone.slots.size();
            placeSlots(rules, lookup, scoring.anglers, subZone, std::span(slots).subspan(at, size),
                       std::span(anglerOfSlot).subspan(at, size));
            at += size;
        }
        scoreDay(scoring, k, slots, anglerOfSlot, sums, results);
        rankTeamDay(scoring, k, results);
    }
    totalAndRank(scoring, results);
}

void recomputeResults(const RuleView& rules, const Competition& competition, Results& results,
                      const ScoreChange& change) {
    auto sameNumber = [&](const CompetitionDay& day) { return day.day == change.day; };
    const auto day = std::find_if(competition.days.begin(), competition.days.end(), sameNumber);
    const auto k = static_cast<std::size_t>(day - competition.days.begin());
    // Results of other people or another draw, or a day number that is not one day's, are
    // computed in full.
    if (day == competition.days.end() || std::count_if(day, competition.days.end(), sameNumber) != 1 ||
        !laidOutFor(results, competition, k))
        return recomputeResults(rules, competition, results);

    const Scoring scoring(rules, competition);
    std::vector<SlotResult>& slots = results.slots.at(day->day);
    std::vector<std::size_t> anglerOfSlot;
    anglerOfSlot.reserve(slots.size());
    for (const SubZone& subZone : day->subZones)
        for (const Slot& slot : subZone.slots) anglerOfSlot.push_back(scoring.anglers.indexOf(slot));

    const std::vector<bool> reading = subZonesReading(*day, change.catchesOf);
    std::optional<DayLookup> lookup;  // only for a sub-zone placed again
    for (std::size_t z = 0, at = 0; z < day->subZones.size(); ++z) {
        const SubZone& subZone = day->subZones[z];
        const std::size_t size = subZone.slots.size();
        if (reading[z]) {
            if (!lookup) lookup.emplace(*day);
            placeSlots(rules, *lookup, scoring.anglers, subZone, std::span(slots).subspan(at, size),
                       std::span(anglerOfSlot).subspan(at, size));
        }
        at += size;
    }
    DaySums sums;
    scoreDay(scoring, k, slots, anglerOfSlot, sums, results);
    rankTeamDay(scoring, k, results);
    totalAndRank(scoring, results);
}

}  // namespace vb
