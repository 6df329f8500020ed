#pragma once
// The peg draw. The draw order (team ids per day and zone) is what is drawn and edited; the
// days' sub-zones and slots are always rebuilt from it, the anglers' start zones, the days'
// substitutes and the rules. Catches stay keyed by angler, so a new draw moves pegs only.
//
// All operations are pure. Those that build slots return the competition unchanged while
// the rules have validation issues.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/json.h"
#include "model/record.h"
#include "model/rule_set.h"

namespace vb {

using DrawOrder = std::vector<DayDrawOrder>;

// Uniform random numbers in [0, 1).
using RandomSource = std::function<double()>;
// The general-purpose generator; the same seed gives the same numbers on every platform.
RandomSource defaultRandomSource();
RandomSource defaultRandomSource(std::uint64_t seed);

// Sizes of the sub-zones of a zone of `pegs` pegs: nearly equal, larger ones first.
std::vector<int> subZoneSizes(int pegs, int maxSize);

// The zone fished on `day` by an angler who starts in `startZone`; a start zone that is not
// one of the rules' zones stays itself.
std::string zoneOnDay(const RuleView& rules, std::string_view startZone, int day);

// One zone's sub-zones for one day from its positions in peg order: the id of the angler
// fishing there, or none for an empty peg.
std::vector<SubZone> buildZoneSubZones(const RuleView& rules, const std::string& zone,
                                       const std::vector<std::optional<std::string_view>>& positions);

// Fisher–Yates from the last element down, one random number per step.
template <class T>
std::vector<T> shuffleList(std::vector<T> list, const RandomSource& random);

// Every team in every zone of every day, each list shuffled afresh (day by day, zone by zone).
DrawOrder randomDrawOrder(const RuleView& rules, const Competition& competition, const RandomSource& random);

// The team's angler due in `zone` on `day`, or nullptr. Points into `competition`.
const Angler* scheduledAngler(const RuleView& rules, const Competition& competition, std::string_view teamId,
                              std::string_view zone, int day);
const Angler* scheduledAngler(const RuleSet& rules, const Competition& competition, std::string_view teamId,
                              std::string_view zone, int day);
const Angler* scheduledAngler(const RuleView&, Competition&&, std::string_view, std::string_view,
                              int) = delete;
const Angler* scheduledAngler(const RuleSet&, Competition&&, std::string_view, std::string_view,
                              int) = delete;
// The same among one team's anglers (in list order), for callers that ask for every peg.
const Angler* scheduledAmong(const RuleView& rules, const std::vector<const Angler*>& teamAnglers,
                             std::string_view zone, int day);

// Ids of the teams, in team order, that occur in no zone list of any day of the draw order.
std::vector<std::string> teamsNotInDraw(const Competition& competition);

// The competition with the draw order cleaned of unknown teams and every day rebuilt.
Competition applyDrawOrder(const RuleSet& rules, Competition competition, const DrawOrder& order);
// The days rebuilt from the competition's own draw order; unchanged without one.
Competition reapplyDraw(const RuleSet& rules, Competition competition);
// A new random draw applied.
Competition makeDraw(const RuleSet& rules, Competition competition, const RandomSource& random);

// The team's reserves (no start zone, or one that is not a zone of the rules), in angler
// order. Points into `competition`.
std::vector<const Angler*> teamReserves(const RuleView& rules, const Competition& competition,
                                        std::string_view teamId);
std::vector<const Angler*> teamReserves(const RuleSet& rules, const Competition& competition,
                                        std::string_view teamId);
std::vector<const Angler*> teamReserves(const RuleView&, Competition&&, std::string_view) = delete;
std::vector<const Angler*> teamReserves(const RuleSet&, Competition&&, std::string_view) = delete;

// Lets `chosen` fish in place of the scheduled angler on one day (none, or the scheduled
// angler itself, clears it). What was entered for a peg stays with the peg.
Competition setSubstitute(const RuleSet& rules, Competition competition, int day,
                          const std::string& scheduledId, const std::optional<std::string>& chosen);

enum class DrawProblemKind { zoneRepeats, tooFewTeams, duplicateZone };

struct DrawProblem {
    DrawProblemKind kind = DrawProblemKind::zoneRepeats;
    std::string team;  // duplicateZone: the team's name
    std::string zone;  // duplicateZone: the zone

    bool operator==(const DrawProblem&) const = default;
};

std::vector<DrawProblem> drawProblems(const RuleSet& rules, const Competition& competition);
std::string_view drawProblemKindName(DrawProblemKind kind);
Json toJson(const DrawProblem& problem);

// The days fitted to the rules' number of days (later days with catches are kept, missing
// ones added empty) and the draw rebuilt. Unchanged while the rules have issues.
Competition reconcileDays(const RuleSet& rules, Competition competition);

// ---- template definitions -----------------------------------------------------------------

namespace detail {
// ⌊r × count⌋, kept inside [0, count − 1] whatever the random source returns.
std::size_t randomIndex(double r, std::size_t count);
}  // namespace detail

template <class T>
std::vector<T> shuffleList(std::vector<T> list, const RandomSource& random) {
    for (std::size_t i = list.size(); i-- > 1;) {
        std::size_t j = detail::randomIndex(random(), i + 1);
        std::swap(list[i], list[j]);
    }
    return list;
}

// The drawn anglers who sit out `zone` on the day: a reserve fishes their peg there (in the
// order of the day's substitutes).
std::vector<std::string> sittingOut(const CompetitionDay& day, std::string_view zone);

}  // namespace vb
