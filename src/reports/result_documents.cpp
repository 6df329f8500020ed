// The papers of the results: team results, merit list, trophy list and medals.

#include <algorithm>
#include <functional>

#include "text/number_format.h"
#include "text/tie_break_note.h"
#include "model/vocabulary.h"
#include "reports/document_support.h"
#include "reports/documents.h"
#include "scoring/medals.h"
#include "scoring/trophy_statistics.h"

namespace vb {
namespace {

// Appends the unit to weightText, which is given the rule view so the weight is formatted under
// those rules. The trophy and medal tables use it; the result tables print weightText bare.
std::string kgText(double kg, const RuleView& rules) {
    return weightText(kg, rules) + " kg";
}

// Empty parts are skipped, so blanks never leave doubled separators: {"A", "", "B"} gives "A, B".
// If every part is empty the result is empty, which the trophy list's detail lambda then drops.
std::string joinedNonEmpty(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& part : parts) {
        if (part.empty()) continue;
        if (!out.empty()) out += ", ";
        out += part;
    }
    return out;
}

// The later of each two that a tie-breaker separated: its position is printed with "=" after
// it, and a footnote under the table says whom it stands behind and why.
class TieBreakFootnotes {
  public:
    // `nameOf(id)` is the name the table prints for an id.
    TieBreakFootnotes(const std::vector<TieBreak>& pairs, std::function<std::string(std::string_view)> nameOf)
        : pairs_(pairs), nameOf_(std::move(nameOf)) {}

    // The position as printed; a marked one keeps its footnote for `print`.
    std::string position(const ReportDocument& doc, const RuleView& rules, double position,
                         std::string_view id, double points) {
        // Only the later id of a separated pair gets a match, so the one ahead keeps its plain
        // position and gets no footnote.
        const TieBreak* pair = pairEndingWith(pairs_, id);
        if (!pair) return formatNumber(position);
        // The note is built when the row is made, so notes collect in table order. The note names
        // the first id of the pair as the one ahead, using the same name the table prints.
        notes_.push_back(doc.translate(
            "tieBreakFootnote",
            {{"position", formatNumber(position)},
             {"ahead", nameOf_(pair->ids[0].view())},
             {"note", tieBreakNote(pair->rule, points, pair->values, rules.weightDecimals, doc.lang())}}));
        // For example, position 4 prints as "4=" and its footnote waits in notes_ for print.
        return formatNumber(position) + "=";
    }

    // Under the heading "Tie-breakers" in two columns, each filled top to bottom; the heading
    // is repeated where the notes run onto a new page.
    void print(ReportDocument& doc) const {
        // kStep is the baseline pitch of the notes in mm. kGap is the space between the two
        // columns.
        constexpr double kStep = 3.2;
        constexpr double kGap = 4;
        // On A4 the content width is 210 - 2·12 = 186 mm, so each column is (186 - 4) / 2 = 91 mm
        // wide.
        const double width = (doc.contentWidth() - kGap) / 2;
        // Each pass prints a heading and as many notes as fit below it on the current page. next
        // then moves past them until all are printed. If there are no notes, nothing at all is
        // printed.
        for (std::size_t next = 0; next < notes_.size();) {
            // There must be room for the heading and at least one note line above kBottomLimit;
            // otherwise the notes start on a new page.
            if (doc.y + 2 * kStep > ReportDocument::kBottomLimit) doc.newPage();
            doc.setFont({true, 7.5});
            doc.text(doc.translate("tieBreakers"), ReportDocument::kMargin, doc.y, Rgb::grey(60));
            doc.y += kStep + 0.6;
            // Floor plus one counts the baseline at the cursor itself. With doc.y at 270 this is
            // (279 - 270) / 3.2 = 2.8, so 2 + 1 = 3 baselines: 270, 273.2 and 276.4, all above the
            // limit.
            const auto rows = static_cast<std::size_t>((ReportDocument::kBottomLimit - doc.y) / kStep) + 1;
            // A page holds at most two columns of `rows` notes. The remainder goes to the next
            // pass, after a new page.
            const std::size_t count = std::min(notes_.size() - next, 2 * rows);
            // Rounding up gives the left column the odd note: 5 notes become 3 on the left and 2
            // on the right. The left column is therefore never shorter than the right.
            const std::size_t perColumn = (count + 1) / 2;
            doc.setFont({false, 7});
            for (std::size_t i = 0; i < count; ++i) {
                // Indices below perColumn fill the left column. The rest go to the right column,
                // where i % perColumn restarts at the top: with perColumn 3, note 3 lands on the
                // right column's first line.
                const double x = ReportDocument::kMargin + (i < perColumn ? 0 : width + kGap);
                const double y = doc.y + static_cast<double>(i % perColumn) * kStep;
                // Notes are never wrapped. A note longer than the column is cut with "..." so that
                // each note takes exactly one line.
                doc.text(doc.fit(notes_[next + i], width), x, y, Rgb::grey(60));
            }
            // The cursor moves past the left column, the taller one, plus 2 mm, ready for the next
            // pass or the following content.
            doc.y += static_cast<double>(perColumn) * kStep + 2;
            next += count;
        }
    }

  private:
    // Held by reference, so the TieBreak vector passed in must outlive this object. The callers
    // pass results.tieBreaks, which outlives the local footnotes.
    const std::vector<TieBreak>& pairs_;
    std::function<std::string(std::string_view)> nameOf_;
    std::vector<std::string> notes_;
};

// The columns are position, team, one column per competition day, fish, weight and points. Team is
// the only column without a width, so it takes the room the fixed columns leave. A day cell reads
// as points with the day position in brackets, for example "7 (3)".
void teamResultsTable(ReportDocument& doc, const Results& results, const RuleView& rules,
                      const DocumentNames& names) {
    const auto& days = doc.record().competition.days;
    ReportTable table;
    // The position column is bold as well as the points column. A tie-broken position such as "4="
    // still has to fit its 10 mm.
    table.columns.push_back({doc.translate("position"), 10, Align::right, true});
    table.columns.push_back({doc.translate("team"), std::nullopt});
    // Each competition day adds 17 mm of fixed width. With many days the fixed widths can exceed
    // the page, which the document records as a layout issue rather than printing.
    for (const CompetitionDay& day : days) table.columns.push_back({dayHead(doc, day.day), 17, Align::right});
    table.columns.push_back({doc.translate("fish"), 12, Align::right});
    table.columns.push_back({doc.translate("pdfWeight"), 18, Align::right});
    table.columns.push_back({doc.translate("points"), 14, Align::right, true});
    TieBreakFootnotes footnotes(results.tieBreaks.teams,
                                [&](std::string_view id) { return names.teamName(id); });
    // Footnotes are gathered by the position calls below in the same order as the rows are added.
    for (const TeamResult* team : byPosition(results.teams)) {
        TableRow row;
        row.cells.emplace_back(
            footnotes.position(doc, rules, team->position, team->teamId, team->totalPoints));
        row.cells.emplace_back(names.teamName(team->teamId));
        // A team with fewer recorded days than the competition gets empty cells. This keeps every
        // row the same width as the columns.
        for (size_t d = 0; d < days.size(); ++d) {
            if (d < team->days.size())
                row.cells.emplace_back(formatNumber(team->days[d].points) + " (" +
                                       formatNumber(team->days[d].position) + ")");
            else
                row.cells.emplace_back("");
        }
        row.cells.emplace_back(fishText(team->totalFish));
        row.cells.emplace_back(weightText(team->totalWeightKg, rules));
        row.cells.emplace_back(formatNumber(team->totalPoints));
        table.rows.push_back(std::move(row));
    }
    doc.table(table);
    doc.setFont({false, 7.5});
    // The note's baseline is 1 mm above the cursor the table left, so it sits tight under the
    // table. The cursor is then moved 4 mm past it.
    doc.text(doc.translate("pdfTeamNote", {{"bonus", rules.team.bonusLabel}}), ReportDocument::kMargin,
             doc.y - 1, Rgb::grey(110));
    doc.y += 4;
    // Tie-break footnotes come last, after the table and the team note.
    footnotes.print(doc);
}

// The merit list has the same shape as the team table, with number and team columns added. Its day
// cells come from dayPointsText, in narrower 12 mm columns.
void meritListTable(ReportDocument& doc, const Results& results, const RuleView& rules,
                    const DocumentNames& names) {
    const auto& days = doc.record().competition.days;
    ReportTable table;
    table.columns.push_back({doc.translate("position"), 10, Align::right, true});
    table.columns.push_back({doc.translate("angler"), std::nullopt});
    table.columns.push_back({doc.translate("pdfNo"), 14, Align::right});
    table.columns.push_back({doc.translate("team"), std::nullopt});
    for (const CompetitionDay& day : days) table.columns.push_back({dayHead(doc, day.day), 12, Align::right});
    table.columns.push_back({doc.translate("fish"), 11, Align::right});
    table.columns.push_back({doc.translate("pdfWeight"), 17, Align::right});
    table.columns.push_back({doc.translate("points"), 13, Align::right, true});
    TieBreakFootnotes footnotes(results.tieBreaks.individual,
                                [&](std::string_view id) { return names.anglerName(id); });
    for (const AnglerResult* angler : byPosition(results.anglers)) {
        // Anglers who did not fish get no row. Because position is never called for them, they
        // also get no footnote.
        if (!angler->fished) continue;
        TableRow row;
        row.cells.emplace_back(
            footnotes.position(doc, rules, angler->position, angler->anglerId, angler->totalPoints));
        row.cells.emplace_back(names.anglerName(angler->anglerId));
        row.cells.emplace_back(names.affiliationNo(angler->anglerId));
        row.cells.emplace_back(names.teamName(angler->teamId));
        for (size_t d = 0; d < days.size(); ++d)
            row.cells.emplace_back(d < angler->days.size() ? dayPointsText(angler->days[d]) : "");
        row.cells.emplace_back(fishText(angler->totalFish));
        row.cells.emplace_back(weightText(angler->totalWeightKg, rules));
        row.cells.emplace_back(formatNumber(angler->totalPoints));
        table.rows.push_back(std::move(row));
    }
    doc.table(table);
    footnotes.print(doc);
}

}  // namespace

// The suffix is chosen from the formatted text, not the number. In English the endings 11, 12 and
// 13 are tested before 1, 2 and 3, so 111 gives "111th" while 21 gives "21st". For other
// languages, "ste" is used for 1, 8 and everything from 20 up, and "de" otherwise: 2 gives "2de",
// 8 gives "8ste" and 20 gives "20ste".
std::string ordinalText(double position, const std::string& lang) {
    const std::string number = formatNumber(position);
    if (lang == "en") {
        const auto endsWith = [&](std::string_view end) {
            return number.size() >= end.size() &&
                   number.compare(number.size() - end.size(), end.size(), end) == 0;
        };
        if (endsWith("11") || endsWith("12") || endsWith("13")) return number + "th";
        if (endsWith("1")) return number + "st";
        if (endsWith("2")) return number + "nd";
        if (endsWith("3")) return number + "rd";
        return number + "th";
    }
    return number + (position == 1 || position == 8 || position >= 20 ? "ste" : "de");
}

// The order is header, provisional note, then the QR code only when a results page address is
// given, then the table. finish must come last, because it adds the footers and returns the bytes.
std::string teamResultsPdf(const CompetitionRecord& record, const Results& results,
                           const Translate& translate, std::string_view phonePage) {
    ReportDocument doc(record, translate);
    doc.header(doc.translate("teamResults"));
    provisionalNote(doc);
    if (!phonePage.empty()) doc.phonePageCode(phonePage);
    teamResultsTable(doc, results, viewRules(record.rules), DocumentNames(record.competition));
    return doc.finish();
}

std::string individualPdf(const CompetitionRecord& record, const Results& results, const Translate& translate,
                          std::string_view phonePage) {
    ReportDocument doc(record, translate);
    doc.header(doc.translate("meritList"));
    provisionalNote(doc);
    if (!phonePage.empty()) doc.phonePageCode(phonePage);
    meritListTable(doc, results, viewRules(record.rules), DocumentNames(record.competition));
    return doc.finish();
}

// Both tables go into one document. The provisional note and QR code appear only once, on the
// first page, while the merit list starts on a fresh page with its own header.
std::string allResultsPdf(const CompetitionRecord& record, const Results& results, const Translate& translate,
                          std::string_view phonePage) {
    ReportDocument doc(record, translate);
    const RuleView rules = viewRules(record.rules);
    const DocumentNames names(record.competition);
    doc.header(doc.translate("teamResults"));
    provisionalNote(doc);
    if (!phonePage.empty()) doc.phonePageCode(phonePage);
    teamResultsTable(doc, results, rules, names);
    doc.newPage();
    doc.header(doc.translate("meritList"));
    meritListTable(doc, results, rules, names);
    return doc.finish();
}

std::string trophyListPdf(const CompetitionRecord& record, const Results& results,
                          const Translate& translate) {
    ReportDocument doc(record, translate);
    const Competition& competition = record.competition;
    const RuleView rules = viewRules(record.rules);
    const DocumentNames names(competition);
    const TrophyStatistics stats = computeTrophyStatistics(record.rules, competition, results, 3);
    doc.header(doc.translate("trophyList"));
    provisionalNote(doc);

    std::vector<std::pair<std::string, std::string>> details;
    // Empty values are dropped, so unknown venue, dates or officials leave no blank lines. The
    // fish and weight totals below are always listed, even when zero.
    const auto detail = [&](const char* key, std::string value) {
        if (!value.empty()) details.emplace_back(doc.translate(key), std::move(value));
    };
    detail("venue", competition.venue);
    detail("dates", competition.dates);
    detail("organisers", joinedNonEmpty(competition.organisers));
    // Officials are grouped by the four roles listed here under keys such as "official_chief". An
    // official whose role is not one of these four is not listed.
    for (const char* role : {"chief", "control", "zone", "computer"}) {
        std::vector<std::string> officials;
        for (const Official& o : competition.officials)
            if (o.role == role) officials.push_back(o.name);
        detail(("official_" + std::string(role)).c_str(), joinedNonEmpty(officials));
    }
    details.emplace_back(doc.translate("totalFish"), fishText(stats.totalFish));
    details.emplace_back(doc.translate("totalWeight"), kgText(stats.totalWeightKg, rules));
    doc.keyValues(details);

    const TableColumn place{doc.translate("place"), 16};
    const TableColumn angler{doc.translate("angler"), std::nullopt};
    const TableColumn team{doc.translate("team"), std::nullopt};

    // The heaviest-fish table appears only when there is an entry. An entry without an angler id
    // leaves the angler cell empty but still asks for a team name.
    if (!stats.heaviestFish.empty()) {
        ReportTable table{
            {{doc.translate("species"), 36}, angler, team, {doc.translate("pdfWeight"), 22, Align::right}},
            {},
            {},
            doc.translate("heaviestFish"),
            std::nullopt};
        for (const HeavyFishEntry& fish : stats.heaviestFish)
            table.rows.push_back({speciesDisplayName(fish.species, doc.lang()),
                                  fish.anglerId.empty() ? "" : names.anglerName(fish.anglerId),
                                  names.anglerTeamName(fish.anglerId), kgText(fish.weightKg, rules)});
        doc.table(table);
    }

    // Aggregate order is columns, rows, options, title, group head. Rows and options start empty
    // or default here.
    ReportTable bags{{place,
                      angler,
                      team,
                      {doc.translate("pdfWeight"), 20, Align::right},
                      {doc.translate("fish"), 20, Align::right}},
                     {},
                     {},
                     doc.translate("heaviestBag"),
                     std::nullopt};
    // The place is the index in the list plus one, not the angler's competition position. So the
    // first row always reads "1st" in English.
    for (size_t i = 0; i < stats.heaviestBags.size(); ++i) {
        const AnglerResult& a = stats.heaviestBags[i];
        bags.rows.push_back({ordinalText(static_cast<double>(i + 1), doc.lang()),
                             names.anglerName(a.anglerId), names.teamName(a.teamId),
                             kgText(a.totalWeightKg, rules), fishText(a.totalFish)});
    }
    doc.table(bags);

    // Same columns as the heaviest-bag table, with fish and weight swapped so the measure that
    // ranks the list comes first.
    ReportTable most{{place,
                      angler,
                      team,
                      {doc.translate("fish"), 20, Align::right},
                      {doc.translate("pdfWeight"), 20, Align::right}},
                     {},
                     {},
                     doc.translate("mostFish"),
                     std::nullopt};
    for (size_t i = 0; i < stats.mostFish.size(); ++i) {
        const AnglerResult& a = stats.mostFish[i];
        most.rows.push_back({ordinalText(static_cast<double>(i + 1), doc.lang()),
                             names.anglerName(a.anglerId), names.teamName(a.teamId), fishText(a.totalFish),
                             kgText(a.totalWeightKg, rules)});
    }
    doc.table(most);

    // Prize-givings call the teams from the last place up, so the champion comes last.
    const std::vector<TableColumn> teamColumns = {place,
                                                  team,
                                                  {doc.translate("points"), 18, Align::right},
                                                  {doc.translate("fish"), 16, Align::right},
                                                  {doc.translate("pdfWeight"), 24, Align::right}};
    const auto teamRow = [&](const TeamResult& t) {
        return TableRow{ordinalText(t.position, doc.lang()), names.teamName(t.teamId),
                        formatNumber(t.totalPoints), fishText(t.totalFish), kgText(t.totalWeightKg, rules)};
    };
    // Teams are iterated worst first, so each table below lists its best team last.
    const auto teamsWorstFirst = byPosition(results.teams, true);
    ReportTable awards{teamColumns, {}, {}, doc.translate("teamPlaces"), std::nullopt};
    ReportTable champions{teamColumns, {}, {}, doc.translate("championTeam"), std::nullopt};
    // Teams below third go to the places table; the top three go to the champions table. Since the
    // order is worst first, the champion is the last row, which is then set bold.
    for (const TeamResult* t : teamsWorstFirst)
        (t->position > 3 ? awards : champions).rows.push_back(teamRow(*t));
    // The places table is skipped when empty, but the champions table is drawn even when it has no
    // rows.
    if (!awards.rows.empty()) doc.table(awards);
    if (!champions.rows.empty()) champions.rows.back().bold = true;
    doc.table(champions);

    // The place column is 26 mm wide, wider than in the other tables, to hold "Victor Ludorum".
    ReportTable championAngler{{{doc.translate("place"), 26},
                                angler,
                                team,
                                {doc.translate("points"), 14, Align::right},
                                {doc.translate("fish"), 12, Align::right},
                                {doc.translate("pdfWeight"), 22, Align::right}},
                               {},
                               {},
                               doc.translate("championAngler"),
                               std::nullopt};
    // Again worst first. Only anglers who fished and placed third or better are kept, and position
    // 1 is printed as "Victor Ludorum" instead of an ordinal. If several anglers share a position,
    // each gets a row, but only the last one is made bold.
    for (const AnglerResult* a : byPosition(results.anglers, true)) {
        if (!a->fished || a->position > 3) continue;
        championAngler.rows.push_back(
            {a->position == 1 ? "Victor Ludorum" : ordinalText(a->position, doc.lang()),
             names.anglerName(a->anglerId), names.teamName(a->teamId), formatNumber(a->totalPoints),
             fishText(a->totalFish), kgText(a->totalWeightKg, rules)});
    }
    if (!championAngler.rows.empty()) championAngler.rows.back().bold = true;
    doc.table(championAngler);

    ReportTable winners{{{doc.translate("day"), 10, Align::center},
                         {doc.translate("place"), 12},
                         angler,
                         team,
                         {doc.translate("points"), 14, Align::right},
                         {doc.translate("fish"), 12, Align::right},
                         {doc.translate("pdfWeight"), 22, Align::right}},
                        {},
                        {},
                        doc.translate("dayWinners"),
                        std::nullopt};
    // Each day's winners are walked from the last index down. The loop tests i-- > 0 before the
    // body, so i runs from size - 1 down to 0 without the unsigned index wrapping into the loop.
    // The day's winner lands last, and the place comes from its index.
    for (const DayWinners& day : stats.dayWinners)
        for (size_t i = day.winners.size(); i-- > 0;) {
            const DayWinner& w = day.winners[i];
            winners.rows.push_back({std::to_string(day.day),
                                    ordinalText(static_cast<double>(i + 1), doc.lang()),
                                    names.anglerName(w.anglerId), names.teamName(w.teamId),
                                    formatNumber(w.points), fishText(w.fish), kgText(w.weightKg, rules)});
        }
    doc.table(winners);
    return doc.finish();
}

// When computeMedals returns nothing, the document ends after the header and the provisional note.
std::string medalsPdf(const CompetitionRecord& record, const Results& results, const Translate& translate) {
    ReportDocument doc(record, translate);
    const RuleView rules = viewRules(record.rules);
    const DocumentNames names(record.competition);
    doc.header(doc.translate("medals"));
    provisionalNote(doc);
    const std::optional<MedalResult> medals =
        computeMedals(record.rules, record.competition, results, doc.lang());
    if (!medals) return doc.finish();

    // Up to 20 anglers without a category are named in the note. Beyond that, only their count is
    // given, to keep the note short.
    if (!medals->uncategorised.empty()) {
        std::string list;
        if (medals->uncategorised.size() > 20) {
            list = doc.translate("anglerCount", {{"count", medals->uncategorised.size()}});
        } else {
            for (const AnglerResult& a : medals->uncategorised) {
                if (!list.empty()) list += ", ";
                list += names.anglerName(a.anglerId);
            }
        }
        doc.note(doc.translate("uncategorisedNote", {{"names", list}}));
    }

    ReportTable regions{{{doc.translate("position"), 12, Align::right},
                         {doc.translate("region"), std::nullopt},
                         {doc.translate("medal_gold"), 18, Align::right},
                         {doc.translate("medal_silver"), 18, Align::right},
                         {doc.translate("medal_bronze"), 18, Align::right},
                         {doc.translate("total"), 16, Align::right}},
                        {},
                        {},
                        doc.translate("medalTable"),
                        std::nullopt};
    for (const RegionMedals& r : medals->regions)
        regions.rows.push_back({formatNumber(r.position), r.region, std::to_string(r.gold),
                                std::to_string(r.silver), std::to_string(r.bronze), std::to_string(r.total)});
    doc.table(regions);

    // Each category gets its own table, titled with the category and its number of entrants.
    for (const CategoryMedals& category : medals->categories) {
        const std::string title =
            doc.translate("categoryEntrants", {{"n", category.category}, {"count", category.entrants}});
        if (category.medallists.empty()) {
            // A category without medallists still gets a table. It has two columns and one row
            // whose cell spans both, holding the message.
            doc.table({{{doc.translate("medal"), 20}, {doc.translate("angler"), std::nullopt}},
                       {TableRow{TableCell(doc.translate("noCategoryAnglers"), 2)}},
                       {},
                       title,
                       std::nullopt});
            continue;
        }
        ReportTable table{{{doc.translate("medal"), 20},
                           {doc.translate("angler"), std::nullopt},
                           {doc.translate("team"), std::nullopt},
                           {doc.translate("position"), 12, Align::right},
                           {doc.translate("points"), 14, Align::right},
                           {doc.translate("fish"), 12, Align::right},
                           {doc.translate("pdfWeight"), 22, Align::right}},
                          {},
                          {},
                          title,
                          std::nullopt};
        for (const Medallist& m : category.medallists) {
            const AnglerResult& a = m.result;
            // The medal label uses the key "medal_" plus medalName, the same key form as the medal
            // heads of the region table.
            table.rows.push_back({doc.translate("medal_" + std::string(medalName(m.medal))),
                                  names.anglerName(a.anglerId), names.teamName(a.teamId),
                                  formatNumber(a.position), formatNumber(a.totalPoints),
                                  fishText(a.totalFish), kgText(a.totalWeightKg, rules)});
        }
        doc.table(table);
    }
    return doc.finish();
}

}  // namespace vb
