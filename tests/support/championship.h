#pragma once
// A generated national championship for tests and benchmarks: teams of six zone anglers and
// one reserve under the `safbaf-disabled` rules (zones A–F, three days, medals), drawn with
// a seeded generator, with a catch entered for every peg of every day (per score-card
// column), a few penalties, team bonuses, day substitutes and heavy fish.
//
// The same arguments always give the same record.

#include <cstdint>

#include "model/record.h"

namespace vb::test {

struct ChampionshipOptions {
    int teams = 21;
    std::uint64_t seed = 1;
    bool catches = true;      // enter the catches, penalties and bonuses
    bool substitutes = true;  // let some reserves fish one day in place of a zone angler
};

CompetitionRecord makeChampionship(const ChampionshipOptions& options = {});

}  // namespace vb::test
