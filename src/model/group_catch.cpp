/*
 * Splits one catch entry into per-group columns and combines them again. With fewer than two
 * groups, the entry's own fish and weight make up the only column. columnCatch reads one column
 * and also handles entries stored without groups. updateColumn rebuilds every column in rule
 * order, applies the change to one of them and writes the sums back as the entry's totals. The
 * public functions only forward either a RuleView's groups or catchGroups of a RuleSet.
 */
#include <algorithm>
#include <climits>
#include <cmath>

#include "model/record.h"

namespace vb {
namespace {

using Groups = std::vector<CatchGroup>;

// Zero groups count as one column as well.
bool usesColumns(const Groups& groups) {
    return groups.size() >= 2;
}

GroupCatch columnCatch(const Groups& groups, const CatchEntry* entry, std::string_view groupId) {
    if (!entry) return {};
    // In single-column mode any groupId, even an unknown one, yields the entry's whole totals.
    if (!usesColumns(groups)) return {entry->fish, entry->weightKg, {}};
    if (entry->groups) {
        const GroupCatch* found = entry->groups->find(groupId);
        return found ? *found : GroupCatch{};
    }
    // Entered while the rules had one column: the whole catch sits in the last column.
    if (groups.back().id == groupId) return {entry->fish, entry->weightKg, {}};
    return {};
}

// A field the change leaves unset keeps its current value.
void applyChange(int& fish, double& weightKg, const GroupCatchChange& change) {
    if (change.fish) fish = *change.fish;
    if (change.weightKg) weightKg = *change.weightKg;
}

CatchEntry updateColumn(const Groups& groups, const CatchEntry* entry, std::string_view groupId,
                        const GroupCatchChange& change) {
    // A null entry starts from a default CatchEntry; all other fields of an existing entry carry
    // over unchanged.
    CatchEntry updated = entry ? *entry : CatchEntry{};
    if (!usesColumns(groups)) {
        applyChange(updated.fish, updated.weightKg, change);
        return updated;
    }
    // Rebuilt from scratch in rule order: stored groups that the rules no longer name are dropped,
    // and groups the entry lacks are added as empty columns.
    OrderedMap<GroupCatch> columns;
    // Summed in long long so that many int columns cannot overflow before the clamp below.
    long long fish = 0;
    double weightKg = 0;
    for (const auto& group : groups) {
        GroupCatch column = columnCatch(groups, entry, group.id);
        if (group.id == groupId) applyChange(column.fish, column.weightKg, change);
        fish += column.fish;
        weightKg += column.weightKg;
        columns.set(group.id, std::move(column));
    }
    updated.fish = static_cast<int>(std::clamp<long long>(fish, INT_MIN, INT_MAX));
    updated.weightKg = roundWeight4(weightKg);
    updated.groups = std::move(columns);
    return updated;
}

// Groups without maxFish are never listed, and a null entry yields no ids.
std::vector<std::string> overBagLimit(const Groups& groups, const CatchEntry* entry) {
    std::vector<std::string> ids;
    for (const auto& group : groups)
        if (group.maxFish && columnCatch(groups, entry, group.id).fish > *group.maxFish)
            ids.push_back(group.id);
    return ids;
}

}  // namespace

double roundWeight4(double kg) {
    // Math.round: the nearest whole number, halves towards +∞; floor(x + 0.5) would misround
    // 0.49999999999999994.
    double scaled = kg * 10000;
    // NaN, infinities and weights so large that the multiplication overflows are returned
    // unchanged.
    if (!std::isfinite(scaled)) return kg;
    double whole = std::floor(scaled);
    if (scaled - whole >= 0.5) whole += 1;
    return whole / 10000;
}

bool usesGroupColumns(const RuleView& rules) {
    return usesColumns(rules.groups);
}
bool usesGroupColumns(const RuleSet& rules) {
    return usesColumns(catchGroups(rules));
}

GroupCatch groupCatch(const RuleView& rules, const CatchEntry* entry, std::string_view groupId) {
    return columnCatch(rules.groups, entry, groupId);
}
GroupCatch groupCatch(const RuleSet& rules, const CatchEntry* entry, std::string_view groupId) {
    return columnCatch(catchGroups(rules), entry, groupId);
}

CatchEntry updateGroupCatch(const RuleView& rules, const CatchEntry* entry, std::string_view groupId,
                            const GroupCatchChange& change) {
    return updateColumn(rules.groups, entry, groupId, change);
}
CatchEntry updateGroupCatch(const RuleSet& rules, const CatchEntry* entry, std::string_view groupId,
                            const GroupCatchChange& change) {
    return updateColumn(catchGroups(rules), entry, groupId, change);
}

std::vector<std::string> groupsOverBagLimit(const RuleView& rules, const CatchEntry* entry) {
    return overBagLimit(rules.groups, entry);
}
std::vector<std::string> groupsOverBagLimit(const RuleSet& rules, const CatchEntry* entry) {
    return overBagLimit(catchGroups(rules), entry);
}

}  // namespace vb
