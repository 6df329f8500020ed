#pragma once
// JSON forms of results, tie-breaks, medals and trophy statistics, with the member names and orders of
// the types (the CLI prints them; publishing and tests read them).

#include <optional>

#include "model/json.h"
#include "scoring/card_progress.h"
#include "scoring/entry_checks.h"
#include "scoring/results.h"

namespace vb {

Json toJson(const SlotResult& slot);
Json toJson(const AnglerDayResult& day);
Json toJson(const AnglerResult& angler);
Json toJson(const TeamDayResult& day);
Json toJson(const TeamResult& team);
// `slots` is an object keyed by the day number as text. The tie-breaks have a form of their own.
Json resultsToJson(const Results& results);
Json toJson(const TieBreak& tieBreak);
// {"teams": [...], "individual": [...]}, each {"ids", "positions", "rule", "values"}.
Json toJson(const TieBreaks& tieBreaks);

Json toJson(const Medallist& medallist);
Json toJson(const CategoryMedals& category);
Json toJson(const RegionMedals& region);
// null when there are no medals.
Json medalsToJson(const std::optional<MedalResult>& medals);

// {"day", "anglerId", "peg", "kind", "group" (null: none), "value", "limit"}
Json toJson(const EntryCheck& check);
// {"day", "zone", "subZone", "state", "entered", "pegs"}
Json toJson(const CardProgress& card);

Json toJson(const DayWinner& winner);
// `dayWinners` is a list of {"day": n, "winners": [...]}.
Json trophiesToJson(const TrophyStatistics& trophies);

}  // namespace vb
