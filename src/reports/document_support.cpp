/*
 * Provides the name lookups and cell-text helpers shared by the PDF builders. DocumentNames
 * indexes a competition's anglers and teams by id once, storing string_view keys and pointers into
 * the competition's vectors, so the competition must outlive it and keep those vectors unchanged
 * meanwhile. catchColumnGroups, appendCatchCells and groupHeadRow work as a set: each column id
 * yields a fish cell and a weight cell, and the head row spans each group name over those two
 * columns.
 */
#include "reports/document_support.h"

#include "model/vocabulary.h"
#include "scoring/card_progress.h"
#include "text/number_format.h"

namespace vb {

DocumentNames::DocumentNames(const Competition& competition) {
    anglers_.reserve(competition.anglers.size());
    // emplace keeps the first entry when ids repeat, so later duplicates are never found.
    for (const Angler& a : competition.anglers) anglers_.emplace(a.id, &a);
    teams_.reserve(competition.teams.size());
    for (const Team& t : competition.teams) teams_.emplace(t.id, &t);
}

const Angler* DocumentNames::angler(std::string_view id) const {
    auto it = anglers_.find(id);
    return it == anglers_.end() ? nullptr : it->second;
}

const Team* DocumentNames::team(std::string_view id) const {
    auto it = teams_.find(id);
    return it == teams_.end() ? nullptr : it->second;
}

std::string DocumentNames::teamName(std::optional<std::string_view> teamId) const {
    if (!teamId) return {};
    const Team* t = team(*teamId);
    // A team id with no matching team, or a team with an empty name, prints as the id itself.
    return t && !t->name.empty() ? t->name : std::string(*teamId);
}

std::string DocumentNames::anglerName(std::string_view anglerId) const {
    const Angler* a = angler(anglerId);
    return a && !a->name.empty() ? a->name : std::string(anglerId);
}

std::string DocumentNames::anglerTeamName(std::string_view anglerId) const {
    const Angler* a = angler(anglerId);
    return a ? teamName(a->teamId) : std::string();
}

std::string DocumentNames::affiliationNo(std::string_view anglerId) const {
    const Angler* a = angler(anglerId);
    // The cell is empty both for an unknown angler and for an angler with no affiliation number.
    return a && a->affiliationNo ? std::to_string(*a->affiliationNo) : std::string();
}

std::string fishText(double fish) {
    return formatNumber(fish);
}

std::string weightText(double kg, const RuleView& rules) {
    return formatWeight(kg, rules.weightDecimals);
}

std::vector<std::string> catchColumnGroups(const RuleView& rules) {
    if (!usesGroupColumns(rules)) return {""};
    std::vector<std::string> ids;
    for (const CatchGroup& g : rules.groups) ids.push_back(g.id);
    return ids;
}

void appendCatchCells(std::vector<TableCell>& cells, const RuleView& rules,
                      const std::vector<std::string>& groups, const SlotResult& slot) {
    // Builds a catch entry from the slot, with the fish count cast to int. groupCatch then gives
    // the share for each column id in the order of `groups`, which keeps the cells aligned with
    // catchColumnGroups.
    const CatchEntry entry{static_cast<int>(slot.fish), slot.weightKg, slot.groups, {}};
    for (const std::string& id : groups) {
        const GroupCatch share = groupCatch(rules, &entry, id);
        cells.emplace_back(fishText(share.fish));
        cells.emplace_back(weightText(share.weightKg, rules));
    }
}

std::optional<std::vector<TableCell>> groupHeadRow(const RuleView& rules, const std::string& lang,
                                                   int leading, int trailing) {
    if (!usesGroupColumns(rules)) return std::nullopt;
    // The leading cell spans the columns before the catch pairs. Each group name spans its fish
    // and weight columns, centred, and the trailing cell spans the rest.
    std::vector<TableCell> row{TableCell("", leading)};
    for (const CatchGroup& g : rules.groups)
        row.emplace_back(speciesDisplayName(g.name, lang), 2, Align::center);
    row.emplace_back("", trailing);
    return row;
}

std::string dayPointsText(const AnglerDayResult& day) {
    if (!day.peg) return "-";
    std::string text = formatNumber(day.points);
    // A penalty follows the points in brackets, so 4 points with a penalty of 2 prints "4 (-2)".
    if (day.penalty != 0) text += " (-" + formatNumber(day.penalty) + ")";
    return text;
}

std::string dayHead(const ReportDocument& doc, int day) {
    return doc.translate("day") + " " + std::to_string(day);
}

void provisionalNote(ReportDocument& doc) {
    // Writes one note per day that provisionalDays returns, and nothing when it returns none.
    for (const ProvisionalDay& day : provisionalDays(doc.record().competition))
        doc.note(
            doc.translate("provisionalDay", {{"day", day.day}, {"done", day.done}, {"cards", day.cards}}));
}

}  // namespace vb
