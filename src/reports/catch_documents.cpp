// The catch summary and the team statistics: every angler's catch, day by day.

#include <unordered_map>

#include "text/number_format.h"
#include "model/vocabulary.h"
#include "reports/document_support.h"
#include "reports/documents.h"

namespace vb {
namespace {

// Anglers by the position of their team in the team list, anglers without a known team
// last, each team's anglers in the competition's order.
std::vector<const Angler*> anglersInTeamOrder(const Competition& competition) {
    // The map's keys view the team ids in competition.teams, so they stay valid for this call. The
    // rank lambda returns teams.size() for an angler with no team id or with an id not in the
    // list, which sorts those anglers after every listed team.
    std::unordered_map<std::string_view, size_t> teamIndex;
    for (size_t i = 0; i < competition.teams.size(); ++i) teamIndex.emplace(competition.teams[i].id, i);
    const auto rank = [&](const Angler* a) {
        if (!a->teamId) return competition.teams.size();
        auto it = teamIndex.find(*a->teamId);
        return it == teamIndex.end() ? competition.teams.size() : it->second;
    };
    std::vector<const Angler*> anglers;
    for (const Angler& a : competition.anglers) anglers.push_back(&a);
    // stable_sort keeps the competition's angler order among equal ranks, and that is what lists
    // each team's anglers in competition order. Example: with three teams, anglers A (team 2), B
    // (no team), C (team 0) and D (team 2) have ranks 2, 3, 0 and 2, and come out as C, A, D, B.
    std::stable_sort(anglers.begin(), anglers.end(),
                     [&](const Angler* a, const Angler* b) { return rank(a) < rank(b); });
    return anglers;
}

std::string handicapText(double fraction) {
    return fraction == 0 ? "" : formatNumber(fraction * 100, 1) + "%";
}

// Gives the combined "fish / weight" text for a day cell in the totals page and in the team
// statistics.
std::string fishAndWeight(double fish, double kg, const RuleView& rules) {
    return fishText(fish) + " / " + weightText(kg, rules);
}

}  // namespace

// Builds one page per competition day, listing each drawn angler's scored slot, and then a totals
// page ranked by position. The column list is built once and shared by every day's table, so each
// row must push exactly one cell per column.
std::string catchSummaryPdf(const CompetitionRecord& record, const Results& results,
                            const Translate& translate) {
    ReportDocument doc(record, translate);
    const Competition& competition = record.competition;
    const RuleView rules = viewRules(record.rules);
    const DocumentNames names(competition);
    const bool grouped = usesGroupColumns(rules);
    const std::vector<std::string> catchGroups = catchColumnGroups(rules);
    // The handicap and adjusted columns appear when the rules have helper ratings or any category
    // entry is nonzero. Rules with only zero categories and no helper rating leave both columns
    // out.
    bool handicaps = !rules.helperRating.empty();
    for (const auto& entry : rules.category) handicaps = handicaps || entry.second != 0;

    std::vector<TableColumn> columns = {{doc.translate("peg"), 10},
                                        {doc.translate("angler"), std::nullopt},
                                        {doc.translate("pdfNo"), 13, Align::right},
                                        {doc.translate("team"), 26}};
    // catchColumnGroups returns the single id "" when there are no group columns, so this loop
    // adds exactly one fish and weight pair (10 and 16 wide). With groups it adds one narrower
    // pair (8 and 14) per group.
    for (size_t g = 0; g < catchGroups.size(); ++g) {
        columns.push_back({doc.translate("fish"), grouped ? 8.0 : 10.0, Align::right});
        columns.push_back({doc.translate("pdfWeight"), grouped ? 14.0 : 16.0, Align::right});
    }
    // The columns from here on are the trailing ones. groupHeadRow gets 4 leading columns (peg,
    // angler, No., team) and the trailing count: 3, or 5 with handicaps. With two groups and
    // handicaps the head row therefore spans 4 + 2 + 2 + 5 = 13 columns.
    const size_t trailingStart = columns.size();
    columns.push_back({doc.translate("pdfCatchPts"), 13, Align::right});
    if (handicaps) {
        columns.push_back({doc.translate("pdfHandicap"), 11, Align::right});
        columns.push_back({doc.translate("pdfAdjusted"), 15, Align::right});
    }
    columns.push_back({doc.translate("pdfZonePts"), 11, Align::right});
    columns.push_back({doc.translate("pdfPenalty"), 9, Align::right});
    const auto groupHead =
        groupHeadRow(rules, doc.lang(), 4, static_cast<int>(columns.size() - trailingStart));

    // The team ordering is computed once and reused for every day.
    const std::vector<const Angler*> anglers = anglersInTeamOrder(competition);
    for (size_t d = 0; d < competition.days.size(); ++d) {
        const CompetitionDay& day = competition.days[d];
        // Every day after the first starts on a new page. The provisional note is printed only
        // under the first day's heading.
        if (d > 0) doc.newPage();
        doc.header(doc.translate("catchSummary") + " · " + dayHead(doc, day.day));
        if (d == 0) provisionalNote(doc);
        // slotOf maps an angler id to that angler's slot result for this day. Only angler slots
        // with an id are indexed, so filler and empty slots never get a row. When the day has no
        // entry in results.slots the map stays empty and the day prints the noDraw text instead of
        // a table.
        std::unordered_map<std::string_view, const SlotResult*> slotOf;
        if (auto it = results.slots.find(day.day); it != results.slots.end())
            for (const SlotResult& s : it->second)
                if (s.kind == SlotKind::angler && s.anglerId) slotOf.emplace(*s.anglerId, &s);

        ReportTable table{columns, {}, {}, std::nullopt, groupHead};
        for (const Angler* angler : anglers) {
            auto found = slotOf.find(angler->id);
            // An angler who has no slot on this day gets no row for it.
            if (found == slotOf.end()) continue;
            const SlotResult& slot = *found->second;
            TableRow row{{slot.peg, names.anglerName(angler->id), names.affiliationNo(angler->id),
                          names.teamName(angler->teamId)}};
            appendCatchCells(row.cells, rules, catchGroups, slot);
            row.cells.emplace_back(formatNumber(slot.catchPoints));
            if (handicaps) {
                row.cells.emplace_back(handicapText(slot.handicap));
                row.cells.emplace_back(formatNumber(slot.adjustedCatchPoints));
            }
            row.cells.emplace_back(formatNumber(slot.zonePoints));
            // The penalty comes from the day record rather than the slot result, and a zero or
            // missing penalty leaves the cell blank.
            const double* penalty = day.anglerPenalties.find(angler->id);
            row.cells.emplace_back(penalty && *penalty != 0 ? formatNumber(*penalty) : "");
            table.rows.push_back(std::move(row));
        }
        if (table.rows.empty()) {
            doc.setFont({false, 10});
            doc.text(doc.translate("noDraw"), ReportDocument::kMargin, doc.y, Rgb::grey(20));
        } else {
            doc.table(table);
        }
    }

    doc.newPage();
    doc.header(doc.translate("catchSummary") + " · " + doc.translate("totals"));
    // Day columns are added only for up to four days. With five or more, the totals page shows
    // just the overall fish, weight and points.
    const bool dayColumns = competition.days.size() <= 4;
    ReportTable totals;
    totals.columns = {{doc.translate("position"), 10, Align::right},
                      {doc.translate("angler"), std::nullopt},
                      {doc.translate("team"), 26}};
    if (dayColumns)
        for (const CompetitionDay& day : competition.days)
            totals.columns.push_back(
                {dayHead(doc, day.day) + "\n" + doc.translate("fishKg"), 20, Align::right});
    totals.columns.push_back({doc.translate("fish"), 10, Align::right});
    totals.columns.push_back({doc.translate("pdfWeight"), 16, Align::right});
    totals.columns.push_back({doc.translate("points"), 12, Align::right});
    // byPosition lists the best first and keeps equal positions in results order. Anglers who did
    // not fish are left out of the totals.
    for (const AnglerResult* a : byPosition(results.anglers)) {
        if (!a->fished) continue;
        TableRow row{{formatNumber(a->position), names.anglerName(a->anglerId), names.teamName(a->teamId)}};
        if (dayColumns)
            for (size_t d = 0; d < competition.days.size(); ++d) {
                // An angler's days are indexed like competition.days. A missing entry, or a day
                // without a peg, prints "-".
                const AnglerDayResult* day = d < a->days.size() ? &a->days[d] : nullptr;
                row.cells.emplace_back(day && day->peg ? fishAndWeight(day->fish, day->weightKg, rules)
                                                       : "-");
            }
        row.cells.emplace_back(fishText(a->totalFish));
        row.cells.emplace_back(weightText(a->totalWeightKg, rules));
        row.cells.emplace_back(formatNumber(a->totalPoints));
        totals.rows.push_back(std::move(row));
    }
    doc.table(totals);
    return doc.finish();
}

// Builds one table per team result in position order, titled "position. team name". The table
// lists the competition's anglers whose teamId equals the team's, followed by a team total row,
// and a note naming the team bonus label closes the document.
std::string teamStatsPdf(const CompetitionRecord& record, const Results& results,
                         const Translate& translate) {
    ReportDocument doc(record, translate);
    const Competition& competition = record.competition;
    const RuleView rules = viewRules(record.rules);
    const DocumentNames names(competition);
    doc.header(doc.translate("teamStats"));
    provisionalNote(doc);

    // Up to three days there is room for the catch of each day beside its points.
    const bool catchColumns = competition.days.size() <= 3;
    std::vector<TableColumn> columns = {{doc.translate("pdfNo"), 13, Align::right},
                                        {doc.translate("angler"), std::nullopt}};
    // With catch columns each day gets a fish/kg column and a points column. Otherwise it gets
    // only a points column headed by the day.
    for (const CompetitionDay& day : competition.days) {
        if (catchColumns) {
            columns.push_back({dayHead(doc, day.day) + "\n" + doc.translate("fishKg"), 20, Align::right});
            columns.push_back({doc.translate("points"), 11, Align::right});
        } else {
            columns.push_back({dayHead(doc, day.day), 13, Align::right});
        }
    }
    columns.push_back({doc.translate("fish"), 10, Align::right});
    columns.push_back({doc.translate("pdfWeight"), 16, Align::right});
    columns.push_back({doc.translate("points"), 11, Align::right});
    columns.push_back({doc.translate("position"), 10, Align::right});

    // Indexes angler results by id so each row can find its result. An angler without a result
    // still gets a row made of dashes.
    std::unordered_map<std::string_view, const AnglerResult*> resultOf;
    for (const AnglerResult& a : results.anglers) resultOf.emplace(a.anglerId, &a);

    for (const TeamResult* team : byPosition(results.teams)) {
        ReportTable table{columns,
                          {},
                          {},
                          formatNumber(team->position) + ". " + names.teamName(team->teamId),
                          std::nullopt};
        for (const Angler& angler : competition.anglers) {
            // An angler appears only in the table whose team result has a matching teamId.
            if (angler.teamId != team->teamId) continue;
            auto found = resultOf.find(angler.id);
            const AnglerResult* result = found == resultOf.end() ? nullptr : found->second;
            TableRow row{{names.affiliationNo(angler.id), names.anglerName(angler.id)}};
            for (size_t d = 0; d < competition.days.size(); ++d) {
                const AnglerDayResult* day = result && d < result->days.size() ? &result->days[d] : nullptr;
                const bool pegged = day && day->peg;
                if (catchColumns)
                    row.cells.emplace_back(pegged ? fishAndWeight(day->fish, day->weightKg, rules) : "-");
                // In the narrow layout each day gets only this points cell. The pegged check also
                // covers an angler with no result at all.
                row.cells.emplace_back(pegged ? dayPointsText(*day) : "-");
            }
            // An angler who did not fish gets four cells, matching the fish, weight, points and
            // position columns: dashes for the first three and an empty position.
            if (result && result->fished) {
                row.cells.emplace_back(fishText(result->totalFish));
                row.cells.emplace_back(weightText(result->totalWeightKg, rules));
                row.cells.emplace_back(formatNumber(result->totalPoints));
                row.cells.emplace_back(formatNumber(result->position));
            } else {
                row.cells.insert(row.cells.end(), {"-", "-", "-", ""});
            }
            table.rows.push_back(std::move(row));
        }
        // The first two cells sit under the No. and angler columns. In the day cells that follow,
        // a day with no TeamDayResult prints empty rather than "-".
        TableRow total{{"", doc.translate("teamTotal")}, true};
        for (size_t d = 0; d < competition.days.size(); ++d) {
            const TeamDayResult* day = d < team->days.size() ? &team->days[d] : nullptr;
            if (catchColumns)
                total.cells.emplace_back(day ? fishAndWeight(day->fish, day->weightKg, rules) : "");
            total.cells.emplace_back(day ? formatNumber(day->points) : "");
        }
        total.cells.insert(total.cells.end(),
                           {fishText(team->totalFish), weightText(team->totalWeightKg, rules),
                            formatNumber(team->totalPoints), formatNumber(team->position)});
        table.rows.push_back(std::move(total));
        doc.table(table);
    }
    doc.note(
        doc.translate("teamStatsNote", {{"bonus", speciesDisplayName(rules.team.bonusLabel, doc.lang())}}));
    return doc.finish();
}

}  // namespace vb
