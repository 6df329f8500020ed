/*
 * Flags entries that look like typing slips for each angler peg of the computed results, skipping
 * those a scorer has accepted. dayChecks walks the day's SlotResults and splits the angler's
 * CatchEntry into score-card columns, one per catch group or a single totals column. It runs the
 * column checks, then the day-total and penalty checks. Each candidate goes through isAccepted,
 * which finds the acceptedCheckKey in the angler's acceptedChecks and compares the stored value.
 * entryChecks joins the days.
 */
#include "scoring/entry_checks.h"

#include <cmath>

namespace vb {
namespace {

// One score-card column: its group ("" for the single column), the catch typed in it, and its bag
// limit when the group sets one.
struct Column {
    std::string group;  // as the check names it
    GroupCatch catchOf;
    std::optional<int> bagLimit;
};

// The score card's columns of an entry: one per catch group with group columns, else the totals.
std::vector<Column> columnsOf(const RuleView& rules, const CatchEntry* entry) {
    std::vector<Column> columns;
    if (usesGroupColumns(rules)) {
        for (const CatchGroup& group : rules.groups)
            columns.push_back({group.id, groupCatch(rules, entry, group.id), group.maxFish});
        return columns;
    }
    // A single column means at most one catch group: its bag limit is the column's.
    Column single{"", entry ? GroupCatch{entry->fish, entry->weightKg, {}} : GroupCatch{},
                  rules.groups.empty() ? std::nullopt : rules.groups.front().maxFish};
    columns.push_back(std::move(single));
    return columns;
}

}  // namespace

std::string_view checkKindName(CheckKind kind) {
    switch (kind) {
        case CheckKind::overBagLimit:
            return "overBagLimit";
        case CheckKind::fishWithoutWeight:
            return "fishWithoutWeight";
        case CheckKind::weightWithoutFish:
            return "weightWithoutFish";
        case CheckKind::tooManyDecimals:
            return "tooManyDecimals";
        case CheckKind::heavyFish:
            return "heavyFish";
        case CheckKind::heavyDay:
            return "heavyDay";
        case CheckKind::penaltyOverPoints:
            return "penaltyOverPoints";
    }
    return "";
}

std::string acceptedCheckKey(CheckKind kind, std::string_view group) {
    std::string key(checkKindName(kind));
    // Single-column and day-level checks pass "", so their key is the bare kind name.
    if (!group.empty()) key += ":" + std::string(group);
    return key;
}

bool isAccepted(const CompetitionDay& day, const EntryCheck& check) {
    const OrderedMap<double>* accepted = day.acceptedChecks.find(check.anglerId);
    if (!accepted) return false;
    const double* value = accepted->find(acceptedCheckKey(check.kind, check.group));
    // Exact equality: accepting heavyFish at 4.2 kg per fish does not cover a later 4.3.
    return value && *value == check.value;
}

int decimalsOf(double value) {
    constexpr int kMost = 10;
    double scale = 1;
    // Tries 0 to 9 places. For 2.125 the scaled values are 2.125, 21.25, 212.5 and then 2125,
    // which is whole, so the result is 3. A value that needs more places gives 10.
    for (int decimals = 0; decimals < kMost; ++decimals, scale *= 10) {
        const double scaled = std::abs(value) * scale;
        // What a decimal text of that many places reads back as, give or take the binary fraction.
        if (std::abs(scaled - std::round(scaled)) <= 1e-9 * std::max(1.0, scaled)) return decimals;
    }
    return kMost;
}

std::vector<EntryCheck> dayChecks(const RuleView& rules, const CompetitionDay& day, const Results& results) {
    std::vector<EntryCheck> checks;
    auto slots = results.slots.find(day.day);
    // A day with no slot results gives no checks, even if catches were typed for it.
    if (slots == results.slots.end()) return checks;
    // fishOnly turns off every weight check and weightOnly turns off weightWithoutFish;
    // overBagLimit runs in every mode.
    const bool countsFish = rules.catchMode != CatchMode::weightOnly;
    const bool weighs = rules.catchMode != CatchMode::fishOnly;
    const bool descending = rules.zonePlacing.scheme == PlacingScheme::descending;
    for (const SlotResult& slot : slots->second) {
        // Fillers, empty pegs and slots without an angler id are never checked.
        if (slot.kind != SlotKind::angler || !slot.anglerId) continue;
        const std::string anglerId = slot.anglerId->str();
        const CatchEntry* entry = day.catches.find(anglerId);
        // Each candidate carries the slot's peg and card, and is dropped when the scorer has
        // already accepted that exact value.
        auto add = [&](CheckKind kind, std::string group, double value, double limit) {
            EntryCheck check{day.day, anglerId,         slot.peg, slot.zone, slot.subZone,
                             kind,    std::move(group), value,    limit};
            if (!isAccepted(day, check)) checks.push_back(std::move(check));
        };
        for (const Column& column : columnsOf(rules, entry)) {
            const int fish = column.catchOf.fish;
            const double weight = column.catchOf.weightKg;
            // For example, a limit of 10 with 12 fish gives value 12 and limit 10.
            if (column.bagLimit && fish > *column.bagLimit)
                add(CheckKind::overBagLimit, column.group, fish, *column.bagLimit);
            if (weighs && fish > 0 && weight == 0) add(CheckKind::fishWithoutWeight, column.group, fish, 0);
            if (countsFish && fish == 0 && weight > 0)
                add(CheckKind::weightWithoutFish, column.group, weight, 0);
            // A zero weight has 0 decimals, so this never fires on an empty column. With
            // weightDecimals 2, a weight of 3.125 needs 3 and is flagged.
            if (weighs && decimalsOf(weight) > rules.weightDecimals)
                add(CheckKind::tooManyDecimals, column.group, weight, rules.weightDecimals);
            // The fish > 0 test guards the division; 9 kg over 2 fish gives 4.5 per fish, held
            // against plausibleFishKg.
            if (weighs && fish > 0 && weight / fish > rules.plausibleFishKg)
                add(CheckKind::heavyFish, column.group, weight / fish, rules.plausibleFishKg);
        }
        // Uses the entry's own total weight rather than the columns; a peg with no entry is never
        // flagged here.
        if (weighs && entry && entry->weightKg > rules.plausibleDayKg)
            add(CheckKind::heavyDay, "", entry->weightKg, rules.plausibleDayKg);
        // With placings counted upwards a penalty adds to the points and cannot exceed them.
        const double* penalty = day.anglerPenalties.find(anglerId);
        if (descending && penalty && *penalty > slot.zonePoints)
            add(CheckKind::penaltyOverPoints, "", *penalty, slot.zonePoints);
    }
    return checks;
}

std::vector<EntryCheck> entryChecks(const RuleView& rules, const Competition& competition,
                                    const Results& results) {
    std::vector<EntryCheck> checks;
    for (const CompetitionDay& day : competition.days) {
        // Days are appended in the competition's day order, and each day keeps its slot order.
        auto more = dayChecks(rules, day, results);
        checks.insert(checks.end(), std::make_move_iterator(more.begin()),
                      std::make_move_iterator(more.end()));
    }
    return checks;
}

}  // namespace vb
