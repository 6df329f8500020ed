#pragma once
// What one change of the open competition touched, read off its entry keys: the same notice
// for an edit made here, its undo, and what synchronisation brought in. Views update only what
// it names.

#include <set>
#include <string>
#include <utility>

#include "entries/entries.h"

namespace vb {

struct SessionChange {
    using DayId = std::pair<int, std::string>;  // day number, angler or team id

    bool whole = false;  // the record was replaced: anything may differ
    bool details = false;
    bool rules = false;
    bool drawOrder = false;
    std::set<int> days;  // a day's sub-zones or substitutes
    std::set<std::string> teams;
    std::set<std::string> anglers;
    std::set<std::string> heavyFish;
    std::set<DayId> catches;
    std::set<DayId> anglerPenalties;
    std::set<DayId> teamPenalties;
    std::set<DayId> teamBonus;
    std::set<DayId> cardsDone;       // day number, cardKey
    std::set<DayId> acceptedChecks;  // day number, angler id

    static SessionChange everything();
    static SessionChange ofChanges(const ChangeList& changes);

    // Gathers a later change into this one (a view hidden meanwhile catches up once).
    void add(const SessionChange& later);
    bool empty() const;
    // Anything the results are computed from (all but the details and the heaviest fish).
    bool affectsResults() const;
    // Catches, penalties, bonuses and marks only: no team, angler, day or rule changed.
    bool scoresOnly() const;
    // Something of day `day` changed (its sub-zones, a score or a mark of it).
    bool touchesDay(int day) const;

    bool operator==(const SessionChange&) const = default;
};

}  // namespace vb
