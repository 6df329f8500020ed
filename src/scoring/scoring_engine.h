#pragma once
// The scoring engine: from the draw and the catches to zone placings, individual and team
// results. One pure computation in unrounded doubles; values compare exactly as computed.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/record.h"
#include "model/rule_set.h"
#include "scoring/ranking.h"
#include "scoring/results.h"

namespace vb {

// What pages call. The RuleView form spares reading the rules again when the medals and
// trophy statistics are computed from the same view.
Results computeResults(const RuleSet& rules, const Competition& competition);
Results computeResults(const RuleView& rules, const Competition& competition);
// The same results computed into `results`, reusing the memory of what it held: the page that
// recomputes on every keystroke keeps one Results and spares allocating it all again.
void recomputeResults(const RuleView& rules, const Competition& competition, Results& results);

// What changed in a competition since its results were computed: scores of one day only.
// Penalties and bonuses of the day place no sub-zone again: for them `catchesOf` stays empty.
struct ScoreChange {
    int day = 1;                         // the day's number
    std::vector<std::string> catchesOf;  // anglers whose catch of that day changed
};
// Recomputes `results` after changes to the scores of one day only: the sub-zones whose
// placings can change (those holding one of `catchesOf`, and those whose fillers repeat their
// pegs) are placed again, every other slot result is kept; totals and rankings follow.
// Precondition: `results` was computed with the same rules from the same competition but for
// those changes: the same anglers, teams, draw and days, and since then no catch changed but
// those of `catchesOf` on that day, and no penalty or bonus but that day's. Then the outcome
// equals the full computation. Results laid out for other anglers, teams or days (or numbers
// of slots), for other slots on that day, or a day number that is not exactly one day's, are
// computed in full.
void recomputeResults(const RuleView& rules, const Competition& competition, Results& results,
                      const ScoreChange& change);

// Catch points of a catch under the rules' catch mode.
double computeCatchPoints(const RuleView& rules, double fish, double weightKg);
double computeCatchPoints(const RuleSet& rules, double fish, double weightKg);

// The number whose JavaScript text is exactly `key` ("3", "2.5"; not "03" or "x"). Tables
// keyed by number text are matched against numbers through it instead of printing each number.
std::optional<double> numberOfKey(std::string_view key);

// Helper-rating share plus category share; 0 without an angler.
double anglerHandicap(const RuleView& rules, const Angler* angler);
double anglerHandicap(const RuleSet& rules, const Angler* angler);

// A slot without adjusted catch points, fish or weight takes no place.
bool isBlankCatch(const SlotResult& slot);

using AnglersById = std::unordered_map<std::string_view, const Angler*>;
// The competition's anglers by id (the first of a repeated id).
AnglersById anglersById(const Competition& competition);

// The placings of one sub-zone of `day`; fillers read their source peg among all of the
// day's sub-zones.
std::vector<SlotResult> placeSubZone(const RuleView& rules, const CompetitionDay& day, const SubZone& subZone,
                                     const AnglersById& anglers);

}  // namespace vb
