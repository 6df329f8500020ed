#pragma once
// What the documents share: names of teams and anglers as printed, number texts, day heads
// and listing by position.

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/record.h"
#include "model/rule_set.h"
#include "reports/report_document.h"
#include "scoring/results.h"

namespace vb {

class DocumentNames {
  public:
    explicit DocumentNames(const Competition& competition);

    const Angler* angler(std::string_view id) const;
    const Team* team(std::string_view id) const;
    // The team's name, else its id; empty without a team.
    std::string teamName(std::optional<std::string_view> teamId) const;
    // The angler's name, else the id.
    std::string anglerName(std::string_view anglerId) const;
    // The name of the team of an angler of the competition; empty when unknown.
    std::string anglerTeamName(std::string_view anglerId) const;
    // The affiliation number as text, empty when none.
    std::string affiliationNo(std::string_view anglerId) const;

  private:
    std::unordered_map<std::string_view, const Angler*> anglers_;
    std::unordered_map<std::string_view, const Team*> teams_;
};

// Number texts of the documents.
std::string fishText(double fish);
std::string weightText(double kg, const RuleView& rules);
// An angler's day points: "4", with a penalty "4 (-2)", without a peg "-".
std::string dayPointsText(const AnglerDayResult& day);
// "Day 2" / "Dag 2".
std::string dayHead(const ReportDocument& doc, int day);
// Under the first heading of a results document: a line for each day whose score cards are not
// all done yet ("Provisional — day 1: 4 of 12 cards done").
void provisionalNote(ReportDocument& doc);

// The catch columns of score cards and the catch summary: one per catch group when the rules
// use group columns, else one (id "") for the whole catch. Each is a fish and a weight column.
std::vector<std::string> catchColumnGroups(const RuleView& rules);
// Fish and weight of a scored slot in each catch column.
void appendCatchCells(std::vector<TableCell>& cells, const RuleView& rules,
                      const std::vector<std::string>& groups, const SlotResult& slot);
// The row above the heads that names each group over its two columns, between empty cells
// spanning the columns before and after; none without group columns.
std::optional<std::vector<TableCell>> groupHeadRow(const RuleView& rules, const std::string& lang,
                                                   int leading, int trailing);

// Items in position order, best first (or worst first), equal positions in their given order.
template <class T>
std::vector<const T*> byPosition(const std::vector<T>& items, bool worstFirst = false) {
    std::vector<const T*> sorted;
    sorted.reserve(items.size());
    for (const T& item : items) sorted.push_back(&item);
    std::stable_sort(sorted.begin(), sorted.end(), [worstFirst](const T* a, const T* b) {
        return worstFirst ? a->position > b->position : a->position < b->position;
    });
    return sorted;
}

}  // namespace vb
