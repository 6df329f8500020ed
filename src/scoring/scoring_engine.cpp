#include "scoring/scoring_engine.h"

#include <algorithm>
#include <functional>
#include <numeric>
#include <span>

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

double anglerHandicap(const RuleView& rules, const Angler* angler) {
    if (!angler) return 0;
    auto share = [](const HandicapTable& table, const double* key) {
        if (!key) return 0.0;
        const double* fraction = table.find(formatJsNumber(*key));
        return fraction ? *fraction : 0.0;
    };
    double helper = angler->helperRating ? share(rules.helperRating, &*angler->helperRating) : 0.0;
    return helper + share(rules.category, angler->category.get());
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

template <class V>
using Index = std::unordered_map<std::string_view, const V*>;

template <class V>
Index<V> indexOf(const OrderedMap<V>& map) {
    Index<V> index;
    index.reserve(map.size());
    for (const auto& [key, value] : map) index.emplace(key, &value);
    return index;
}

template <class V>
const V* lookup(const Index<V>& index, std::string_view key) {
    auto it = index.find(key);
    return it == index.end() ? nullptr : it->second;
}

template <class V>
V valueOr(const Index<V>& index, std::string_view key, V fallback) {
    const V* value = lookup(index, key);
    return value ? *value : fallback;
}

// An angler of the competition with what scoring needs of it, worked out once.
struct AnglerInfo {
    const Angler* angler = nullptr;
    std::size_t index = 0;  // in the competition's angler list
    double handicap = 0;
};
using AnglerIndex = std::unordered_map<std::string_view, AnglerInfo>;

AnglerIndex indexAnglers(const RuleView& rules, const std::vector<const Angler*>& anglers) {
    AnglerIndex index;
    index.reserve(anglers.size());
    for (std::size_t i = 0; i < anglers.size(); ++i)
        index.try_emplace(anglers[i]->id, AnglerInfo{anglers[i], i, anglerHandicap(rules, anglers[i])});
    return index;
}

// Lookups of one day: catches by angler, and the angler standing at each peg (for fillers).
struct DayLookup {
    explicit DayLookup(const CompetitionDay& day) : catches(indexOf(day.catches)) {
        for (const SubZone& subZone : day.subZones)
            for (const Slot& slot : subZone.slots)
                if (slot.kind == SlotKind::angler) anglerAtPeg[slot.peg] = slot.anglerId;
    }

    Index<CatchEntry> catches;
    std::unordered_map<std::string_view, std::string_view> anglerAtPeg;
};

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

void placeSlots(const RuleView& rules, const DayLookup& day, const AnglerIndex& anglers,
                const SubZone& subZone, std::vector<SlotResult>& out) {
    std::size_t begin = out.size();
    for (const Slot& slot : subZone.slots) {
        SlotResult result;
        result.zone = subZone.zone;
        result.subZone = subZone.index;
        result.peg = slot.peg;
        result.kind = slot.kind;

        const CatchEntry* entry = nullptr;
        if (slot.kind == SlotKind::angler) {
            result.anglerId = slot.anglerId;
            entry = lookup(day.catches, slot.anglerId);
            auto angler = anglers.find(slot.anglerId);
            if (angler != anglers.end()) {
                result.handicap = angler->second.handicap;
                result.teamId = angler->second.angler->teamId;
            }
        } else if (slot.kind == SlotKind::filler) {
            auto source = day.anglerAtPeg.find(slot.sourcePeg);
            if (source != day.anglerAtPeg.end()) {
                entry = lookup(day.catches, source->second);
                auto angler = anglers.find(source->second);
                if (rules.fillerKeepsHandicap && angler != anglers.end())
                    result.handicap = angler->second.handicap;
            }
        }
        if (entry) {
            result.fish = entry->fish;
            result.weightKg = entry->weightKg;
            result.groups = entry->groups;
        }
        result.catchPoints = computeCatchPoints(rules, result.fish, result.weightKg);
        result.adjustedCatchPoints = result.catchPoints + result.catchPoints * result.handicap;
        out.push_back(std::move(result));
    }

    auto slots = std::span(out).subspan(begin);
    std::vector<SlotResult*> ranked;
    for (SlotResult& slot : slots)
        if (!isBlankCatch(slot)) ranked.push_back(&slot);
    std::vector<double> positions = rankWithTies(
        ranked, [&](const SlotResult* a, const SlotResult* b) { return compareSlots(rules, *a, *b); },
        rules.zonePlacing.equalPositions);

    auto n = static_cast<double>(slots.size());
    bool descending = rules.zonePlacing.scheme == PlacingScheme::descending;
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

// A team's slots of one day.
struct TeamDay {
    std::vector<double> zonePoints;
    double fish = 0;
    double weightKg = 0;
};

}  // namespace

std::vector<SlotResult> placeSubZone(const RuleView& rules, const CompetitionDay& day, const SubZone& subZone,
                                     const AnglersById& anglers) {
    std::vector<const Angler*> list;
    list.reserve(anglers.size());
    for (const auto& [id, angler] : anglers) list.push_back(angler);
    std::vector<SlotResult> out;
    placeSlots(rules, DayLookup(day), indexAnglers(rules, list), subZone, out);
    return out;
}

Results computeResults(const RuleSet& ruleSet, const Competition& competition) {
    const RuleView rules = viewRules(ruleSet);
    const bool descending = rules.zonePlacing.scheme == PlacingScheme::descending;
    const std::size_t dayCount = competition.days.size();

    std::vector<const Angler*> anglerList;
    anglerList.reserve(competition.anglers.size());
    for (const Angler& angler : competition.anglers) anglerList.push_back(&angler);
    const AnglerIndex anglers = indexAnglers(rules, anglerList);

    Results results;
    results.anglers.reserve(competition.anglers.size());
    for (const Angler& angler : competition.anglers) {
        AnglerResult result;
        result.anglerId = angler.id;
        result.teamId = angler.teamId;
        result.days.resize(dayCount);
        results.anglers.push_back(std::move(result));
    }
    results.teams.reserve(competition.teams.size());
    for (const Team& team : competition.teams) {
        TeamResult result;
        result.teamId = team.id;
        result.days.resize(dayCount);
        results.teams.push_back(std::move(result));
    }

    const auto teamCount = static_cast<double>(competition.teams.size());
    const double bonusValue = rules.team.bonusIsNumberOfTeams ? teamCount : rules.team.bonusPoints;

    for (std::size_t k = 0; k < dayCount; ++k) {
        const CompetitionDay& day = competition.days[k];
        const DayLookup lookupDay(day);
        std::vector<SlotResult> slots;
        for (const SubZone& subZone : day.subZones) placeSlots(rules, lookupDay, anglers, subZone, slots);

        // Individual: pegs and zone points from the angler's slots, then catch and penalty.
        std::unordered_map<std::string_view, TeamDay> teamDays;
        for (const SlotResult& slot : slots) {
            if (slot.kind != SlotKind::angler) continue;
            auto angler = anglers.find(*slot.anglerId);
            if (angler != anglers.end()) {
                AnglerDayResult& result = results.anglers[angler->second.index].days[k];
                if (!result.peg) result.peg = slot.peg;
                result.zonePoints += slot.zonePoints;
            }
            if (slot.teamId) {
                TeamDay& teamDay = teamDays[*slot.teamId];
                teamDay.zonePoints.push_back(slot.zonePoints);
                teamDay.fish += slot.fish;
                teamDay.weightKg += slot.weightKg;
            }
        }
        const Index<double> anglerPenalties = indexOf(day.anglerPenalties);
        for (std::size_t i = 0; i < competition.anglers.size(); ++i) {
            const std::string& id = competition.anglers[i].id;
            AnglerDayResult& result = results.anglers[i].days[k];
            result.day = day.day;
            if (result.peg) {
                if (const CatchEntry* entry = lookup(lookupDay.catches, id)) {
                    result.fish = entry->fish;
                    result.weightKg = entry->weightKg;
                }
            }
            result.penalty = valueOr(anglerPenalties, id, 0.0);
            result.points =
                descending ? result.zonePoints - result.penalty : result.zonePoints + result.penalty;
            if (rules.individual.penaltyFloorZero && result.points < 0) result.points = 0;
        }

        // Teams: the counted zone points, bonus and penalty; then the day's positions.
        const Index<double> teamPenalties = indexOf(day.teamPenalties);
        const Index<bool> teamBonus = indexOf(day.teamBonus);
        for (std::size_t t = 0; t < competition.teams.size(); ++t) {
            const std::string& id = competition.teams[t].id;
            TeamDayResult& result = results.teams[t].days[k];
            result.day = day.day;
            auto found = teamDays.find(id);
            if (found != teamDays.end()) {
                std::vector<double> counted = found->second.zonePoints;
                if (rules.team.countBest) {
                    auto keep = static_cast<std::size_t>(std::max(*rules.team.countBest, 0));
                    if (descending)
                        std::stable_sort(counted.begin(), counted.end(), std::greater<>());
                    else
                        std::stable_sort(counted.begin(), counted.end());
                    if (counted.size() > keep) counted.resize(keep);
                }
                result.zonePoints = sum(counted);
                result.fish = found->second.fish;
                result.weightKg = found->second.weightKg;
            }
            result.bonus = valueOr(teamBonus, id, false) ? bonusValue : 0;
            result.penalty = valueOr(teamPenalties, id, 0.0);
            result.points = descending ? result.zonePoints + result.bonus - result.penalty
                                       : result.zonePoints - result.bonus + result.penalty;
        }
        results.slots[day.day] = std::move(slots);
    }

    // Totals and final positions.
    for (AnglerResult& result : results.anglers) {
        for (const AnglerDayResult& day : result.days) {
            result.fished = result.fished || day.peg.has_value();
            result.totalFish += day.fish;
            result.totalWeightKg += day.weightKg;
            result.totalPoints += day.points;
        }
    }
    for (TeamResult& result : results.teams) {
        for (const TeamDayResult& day : result.days) {
            result.totalFish += day.fish;
            result.totalWeightKg += day.weightKg;
            result.totalPoints += day.points;
        }
    }
    auto byPoints = [descending](double a, double b) {
        return descending ? higherFirst(a, b) : lowerFirst(a, b);
    };

    std::vector<std::size_t> anglerOrder(competition.anglers.size());
    std::iota(anglerOrder.begin(), anglerOrder.end(), std::size_t{0});
    auto compareAnglers = [&](std::size_t ia, std::size_t ib) {
        const AnglerResult& a = results.anglers[ia];
        const AnglerResult& b = results.anglers[ib];
        if (a.fished != b.fished) return a.fished ? -1 : 1;
        if (int c = byPoints(a.totalPoints, b.totalPoints)) return c;
        for (IndividualTieBreaker tieBreaker : rules.individual.tieBreakers) {
            int c = 0;
            switch (tieBreaker) {
                case IndividualTieBreaker::totalFish:
                    c = higherFirst(a.totalFish, b.totalFish);
                    break;
                case IndividualTieBreaker::totalWeight:
                    c = higherFirst(a.totalWeightKg, b.totalWeightKg);
                    break;
                case IndividualTieBreaker::affiliationNumberDescending:
                    c = higherFirst(static_cast<double>(competition.anglers[ia].affiliationNo.value_or(0)),
                                    static_cast<double>(competition.anglers[ib].affiliationNo.value_or(0)));
                    break;
            }
            if (c != 0) return c;
        }
        return 0;
    };
    std::vector<double> positions =
        rankWithTies(anglerOrder, compareAnglers, rules.individual.equalPositions);
    for (std::size_t i = 0; i < positions.size(); ++i) results.anglers[i].position = positions[i];

    std::vector<std::size_t> teamOrder(competition.teams.size());
    std::iota(teamOrder.begin(), teamOrder.end(), std::size_t{0});
    auto compareTeams = [&](double pointsA, double fishA, double weightA, double pointsB, double fishB,
                            double weightB) {
        if (int c = byPoints(pointsA, pointsB)) return c;
        for (TeamTieBreaker tieBreaker : rules.team.tieBreakers) {
            int c = tieBreaker == TeamTieBreaker::totalFish ? higherFirst(fishA, fishB)
                                                            : higherFirst(weightA, weightB);
            if (c != 0) return c;
        }
        return 0;
    };
    for (std::size_t k = 0; k < dayCount; ++k) {
        positions = rankWithTies(
            teamOrder,
            [&](std::size_t ia, std::size_t ib) {
                const TeamDayResult& a = results.teams[ia].days[k];
                const TeamDayResult& b = results.teams[ib].days[k];
                return compareTeams(a.points, a.fish, a.weightKg, b.points, b.fish, b.weightKg);
            },
            rules.team.dayEqualPositions);
        for (std::size_t t = 0; t < positions.size(); ++t) results.teams[t].days[k].position = positions[t];
    }
    positions = rankWithTies(
        teamOrder,
        [&](std::size_t ia, std::size_t ib) {
            const TeamResult& a = results.teams[ia];
            const TeamResult& b = results.teams[ib];
            return compareTeams(a.totalPoints, a.totalFish, a.totalWeightKg, b.totalPoints, b.totalFish,
                                b.totalWeightKg);
        },
        rules.team.overallEqualPositions);
    for (std::size_t t = 0; t < positions.size(); ++t) results.teams[t].position = positions[t];
    return results;
}

}  // namespace vb
