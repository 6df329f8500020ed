#pragma once
// How far the typing of the score cards has come: each sub-zone card of each day is not started,
// being entered or marked done. The results are provisional while a day with catches has a card
// that is not done; one computation for the tab, the documents, the published page and scripts.

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "model/record.h"

namespace vb {

enum class CardState { notStarted, entering, done };

// "notStarted", "entering", "done".
std::string_view cardStateName(CardState state);

struct CardProgress {
    int day = 1;
    std::string zone;
    int subZone = 1;
    CardState state = CardState::notStarted;
    int entered = 0;  // anglers' pegs with a catch or a penalty typed
    int pegs = 0;     // anglers' pegs (not fillers or empty pegs)

    bool operator==(const CardProgress&) const = default;
};

// One per sub-zone of each day, days in order, sub-zones in the day's order.
std::vector<CardProgress> cardProgress(const Competition& competition);
std::vector<CardProgress> cardProgress(const CompetitionDay& day);

// A day whose results are not final yet: it has catches and a card that is not done.
struct ProvisionalDay {
    int day = 1;
    int done = 0;
    int cards = 0;

    bool operator==(const ProvisionalDay&) const = default;
};
std::vector<ProvisionalDay> provisionalDays(const Competition& competition);

// Anglers at a peg of a card not done on a provisional day: their results may still change.
std::set<std::string> anglersPending(const Competition& competition);

}  // namespace vb
