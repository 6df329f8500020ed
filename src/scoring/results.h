#pragma once
// What the scoring engine computes from a competition: zone placings per slot, individual
// and team results. Results are never stored; they are recomputed from the record.
//
// Every figure is an unrounded double; fish counts are doubles too so that sums never
// overflow. Positions start at 1 for the best and may be halves under `averaged`.

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/id_text.h"
#include "model/ordered_map.h"
#include "model/record.h"

namespace vb {

struct SlotResult {
    std::string zone;
    int subZone = 1;  // the sub-zone's index
    std::string peg;
    SlotKind kind = SlotKind::empty;
    std::optional<IdText> anglerId;  // null for empty and filler slots
    std::optional<IdText> teamId;    // null when the angler has no (known) team
    double fish = 0;
    double weightKg = 0;
    std::optional<OrderedMap<GroupCatch>> groups;  // copied from the scored catch
    double catchPoints = 0;
    double handicap = 0;
    double adjustedCatchPoints = 0;
    std::optional<double> position;  // null for a blank slot
    double zonePoints = 0;

    bool operator==(const SlotResult&) const = default;
};

struct AnglerDayResult {
    int day = 1;
    std::optional<std::string> peg;  // null when not drawn that day
    double fish = 0;
    double weightKg = 0;
    double zonePoints = 0;
    double penalty = 0;
    double points = 0;

    bool operator==(const AnglerDayResult&) const = default;
};

struct AnglerResult {
    IdText anglerId;
    std::optional<IdText> teamId;
    bool fished = false;
    std::vector<AnglerDayResult> days;  // in the order of the competition's days
    double totalFish = 0;
    double totalWeightKg = 0;
    double totalPoints = 0;
    double position = 1;

    bool operator==(const AnglerResult&) const = default;
};

struct TeamDayResult {
    int day = 1;
    double fish = 0;
    double weightKg = 0;
    double zonePoints = 0;  // the counted zone points only
    double bonus = 0;
    double penalty = 0;
    double points = 0;
    double position = 1;  // among all teams that day

    bool operator==(const TeamDayResult&) const = default;
};

struct TeamResult {
    IdText teamId;
    std::vector<TeamDayResult> days;  // in the order of the competition's days
    double totalFish = 0;
    double totalWeightKg = 0;
    double totalPoints = 0;
    double position = 1;

    bool operator==(const TeamResult&) const = default;
};

// Two neighbours of the final order with equal total points whose order a tie-breaker
// decided: the first tie-breaker of the rules whose values differ.
struct TieBreak {
    std::array<IdText, 2> ids;  // the one ahead first
    std::array<double, 2> positions;
    std::string_view rule;  // the tie-breaker's name as the rules write it (static text)
    std::array<double, 2> values;

    bool operator==(const TieBreak&) const = default;
};

struct TieBreaks {
    std::vector<TieBreak> teams;
    std::vector<TieBreak> individual;

    bool operator==(const TieBreaks&) const = default;
};

// The pair whose later one is `id`, or nullptr: the one that a list marks.
inline const TieBreak* pairEndingWith(const std::vector<TieBreak>& pairs, std::string_view id) {
    for (const TieBreak& pair : pairs)
        if (pair.ids[1] == id) return &pair;
    return nullptr;
}

struct Results {
    // Day number → every slot of that day: sub-zones in the day's order, slots in peg order.
    std::map<int, std::vector<SlotResult>> slots;
    std::vector<AnglerResult> anglers;  // competition's angler order
    std::vector<TeamResult> teams;      // competition's team order
    TieBreaks tieBreaks;                // in final order

    bool operator==(const Results&) const = default;
};

// ---- Medals ---------------------------------------------------------------------------------

enum class Medal { gold, silver, bronze };

struct Medallist {
    Medal medal = Medal::gold;
    AnglerResult result;

    bool operator==(const Medallist&) const = default;
};

struct CategoryMedals {
    std::string category;               // the category table's key
    int entrants = 0;                   // anglers of the category who fished
    std::vector<Medallist> medallists;  // best first

    bool operator==(const CategoryMedals&) const = default;
};

struct RegionMedals {
    std::string region;
    int gold = 0;
    int silver = 0;
    int bronze = 0;
    int total = 0;
    double position = 1;

    bool operator==(const RegionMedals&) const = default;
};

struct MedalResult {
    std::vector<CategoryMedals> categories;   // category table order
    std::vector<RegionMedals> regions;        // ranking order
    std::vector<AnglerResult> uncategorised;  // fished, no category; angler order

    bool operator==(const MedalResult&) const = default;
};

// ---- Trophy statistics ------------------------------------------------------------------------

struct DayWinner {
    IdText anglerId;
    std::optional<IdText> teamId;
    double points = 0;
    double fish = 0;
    double weightKg = 0;

    bool operator==(const DayWinner&) const = default;
};

struct DayWinners {
    int day = 1;
    std::vector<DayWinner> winners;  // best first

    bool operator==(const DayWinners&) const = default;
};

struct TrophyStatistics {
    double totalFish = 0;
    double totalWeightKg = 0;
    std::vector<HeavyFishEntry> heaviestFish;  // heaviest entry of each species
    std::vector<AnglerResult> heaviestBags;
    std::vector<AnglerResult> mostFish;
    std::vector<DayWinners> dayWinners;  // one per competition day, in order

    bool operator==(const TrophyStatistics&) const = default;
};

}  // namespace vb
