/*
 * Sorts entry changes by what part of the competition they belong to, for the queries below.
 * ofChanges reads each entry key's kind into flags (details, rules, draw order) or into sets of
 * ids and (day, id) pairs. add folds a later summary into this one, and everything marks the whole
 * record. The queries then say whether anything changed, whether results move, whether only score
 * entries changed, and whether a given day is touched.
 */
#include "session/session_change.h"

namespace vb {
namespace {

template <class T>
void addAll(std::set<T>& into, const std::set<T>& from) {
    into.insert(from.begin(), from.end());
}

}  // namespace

SessionChange SessionChange::everything() {
    SessionChange change;
    change.whole = true;
    return change;
}

// A key whose kind is none of those listed adds nothing. So does a day-scoped key whose first part
// gives no day from dayNumber. Otherwise its day and second part form one pair.
SessionChange SessionChange::ofChanges(const ChangeList& changes) {
    SessionChange change;
    for (const EntryChange& item : changes) {
        const EntryKey key = splitEntryKey(item.key);
        if (key.kind == "meta") {
            change.details = true;
        } else if (key.kind == "rules") {
            change.rules = true;
        } else if (key.kind == "draw") {
            change.drawOrder = true;
        } else if (key.kind == "team") {
            change.teams.insert(key.first);
        } else if (key.kind == "angler") {
            change.anglers.insert(key.first);
        } else if (key.kind == "heavy") {
            change.heavyFish.insert(key.first);
        } else if (auto day = dayNumber(key.first)) {
            if (key.kind == "day")
                change.days.insert(*day);
            else if (key.kind == "catch")
                change.catches.insert({*day, key.second});
            else if (key.kind == "pen")
                change.anglerPenalties.insert({*day, key.second});
            else if (key.kind == "tpen")
                change.teamPenalties.insert({*day, key.second});
            else if (key.kind == "bonus")
                change.teamBonus.insert({*day, key.second});
            else if (key.kind == "done")
                change.cardsDone.insert({*day, key.second});
            else if (key.kind == "ok")
                change.acceptedChecks.insert({*day, key.second});
        }
    }
    return change;
}

// A flag set in either summary stays set, and the sets merge without duplicates, so repeated adds
// collect every change of a run of edits.
void SessionChange::add(const SessionChange& later) {
    whole = whole || later.whole;
    details = details || later.details;
    rules = rules || later.rules;
    drawOrder = drawOrder || later.drawOrder;
    addAll(days, later.days);
    addAll(teams, later.teams);
    addAll(anglers, later.anglers);
    addAll(heavyFish, later.heavyFish);
    addAll(catches, later.catches);
    addAll(anglerPenalties, later.anglerPenalties);
    addAll(teamPenalties, later.teamPenalties);
    addAll(teamBonus, later.teamBonus);
    addAll(cardsDone, later.cardsDone);
    addAll(acceptedChecks, later.acceptedChecks);
}

bool SessionChange::empty() const {
    return !whole && !details && !rules && !drawOrder && days.empty() && teams.empty() && anglers.empty() &&
           heavyFish.empty() && catches.empty() && anglerPenalties.empty() && teamPenalties.empty() &&
           teamBonus.empty() && cardsDone.empty() && acceptedChecks.empty();
}

// Details, heavy fish, done cards and accepted checks are left out: a change of only those leaves
// this false.
bool SessionChange::affectsResults() const {
    return whole || rules || drawOrder || !days.empty() || !teams.empty() || !anglers.empty() ||
           !catches.empty() || !anglerPenalties.empty() || !teamPenalties.empty() || !teamBonus.empty();
}

// Also true for an empty change. Catches, penalties, bonus, done cards and accepted checks may
// have changed; nothing else may.
bool SessionChange::scoresOnly() const {
    return !whole && !details && !rules && !drawOrder && days.empty() && teams.empty() && anglers.empty() &&
           heavyFish.empty();
}

bool SessionChange::touchesDay(int day) const {
    if (whole || rules || drawOrder || days.count(day)) return true;
    for (const auto* scores :
         {&catches, &anglerPenalties, &teamPenalties, &teamBonus, &cardsDone, &acceptedChecks}) {
        // Pairs sort by day first, so lower_bound with an empty id lands on the first pair of that
        // day if there is one. For day 2 over {(1,"a"),(2,"b")} it finds (2,"b").
        auto it = scores->lower_bound({day, std::string()});
        if (it != scores->end() && it->first == day) return true;
    }
    return false;
}

}  // namespace vb
