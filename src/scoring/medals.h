#pragma once
// Medals per angler category and the medal count per region.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "model/record.h"
#include "model/rule_set.h"
#include "scoring/results.h"

namespace vb {

// None when the rules award no medals (no `medals` member, or switched off). `language`
// ("af" or "en") orders regions that share a position by name.
std::optional<MedalResult> computeMedals(const RuleSet& rules, const Competition& competition,
                                         const Results& results, std::string_view language = "af");
std::optional<MedalResult> computeMedals(const RuleView& rules, const Competition& competition,
                                         const Results& results, std::string_view language = "af");

// The team's region, trimmed; when blank, the team name less a final " X" team letter
// (Gauteng A and Gauteng B both count as Gauteng). May be empty.
std::string teamRegion(const Team& team);

// The comparison of two medal-table rows under a table order: negative when a ranks ahead.
std::function<int(const RegionMedals&, const RegionMedals&)> regionOrder(MedalTableOrder order);

std::string_view medalName(Medal medal);

}  // namespace vb
