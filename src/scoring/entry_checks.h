#pragma once
// Checks of what was typed from the score cards: entries that are allowed and scored as they
// stand but look like a slip (a lost decimal point, a count without its weight). A check never
// refuses or changes a value; a scorer who confirms the paper card accepts it as entered.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/record.h"
#include "model/rule_set.h"
#include "scoring/results.h"

namespace vb {

enum class CheckKind {
    overBagLimit,
    fishWithoutWeight,
    weightWithoutFish,
    tooManyDecimals,
    heavyFish,
    heavyDay,
    penaltyOverPoints,
};

// "overBagLimit", … as scripts read them.
std::string_view checkKindName(CheckKind kind);

struct EntryCheck {
    int day = 1;
    std::string anglerId;
    std::string peg;
    std::string zone;  // the card the peg is on
    int subZone = 1;
    CheckKind kind = CheckKind::overBagLimit;
    std::string group;  // the score-card column's group; "" for a single column and the day's totals
    double value = 0;   // what was entered (for heavyFish: the weight per fish)
    double limit = 0;   // what it was held against

    bool operator==(const EntryCheck&) const = default;
};

// The member of the angler's `acceptedChecks` that accepts the check ("heavyFish", "heavyFish:g1").
std::string acceptedCheckKey(CheckKind kind, std::string_view group);
// Accepted while the value is the one accepted: a later, different entry is checked afresh.
bool isAccepted(const CompetitionDay& day, const EntryCheck& check);

// The open checks of one day of `results` (computed from `competition`), in the day's slot order;
// only anglers' pegs are checked, fillers and empty pegs never.
std::vector<EntryCheck> dayChecks(const RuleView& rules, const CompetitionDay& day, const Results& results);
// Every day's, in day order.
std::vector<EntryCheck> entryChecks(const RuleView& rules, const Competition& competition,
                                    const Results& results);

// The number of decimals a weight needs (2.5 → 1, 2.125 → 3), up to 10.
int decimalsOf(double value);

}  // namespace vb
