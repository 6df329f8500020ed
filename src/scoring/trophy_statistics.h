#pragma once
// What the trophy list prints: total catch, heaviest fish per species, heaviest bags, most
// fish and the best anglers of each day.

#include <vector>

#include "model/record.h"
#include "model/rule_set.h"
#include "scoring/results.h"

namespace vb {

TrophyStatistics computeTrophyStatistics(const RuleSet& rules, const Competition& competition,
                                         const Results& results, int topCount = 3);
TrophyStatistics computeTrophyStatistics(const RuleView& rules, const Competition& competition,
                                         const Results& results, int topCount = 3);

// The heaviest entry of each species (species compared trimmed and in lower case), in the
// order in which the species first appear; on equal weight the earlier entry stays.
std::vector<HeavyFishEntry> heaviestPerSpecies(const std::vector<HeavyFishEntry>& entries);

}  // namespace vb
