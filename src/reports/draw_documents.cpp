// The papers that follow the draw: the draw itself and the score cards.

#include <map>
#include <tuple>

#include "draw/draw_engine.h"
#include "model/vocabulary.h"
#include "reports/document_support.h"
#include "reports/documents.h"
#include "text/number_format.h"

namespace vb {
namespace {

// Returns the sub-zones of one zone in the day's order. A null day, such as a day not found in the
// record, yields none, and the callers then skip the zone.
std::vector<const SubZone*> subZonesOf(const CompetitionDay* day, const std::string& zone) {
    std::vector<const SubZone*> found;
    if (!day) return found;
    for (const SubZone& sz : day->subZones)
        if (sz.zone == zone) found.push_back(&sz);
    return found;
}

// The separator goes only between parts, so an empty list gives "" and a single part comes back
// unchanged.
std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out += separator;
        out += parts[i];
    }
    return out;
}

}  // namespace

// Prints one page per requested day, in the given order. For each zone, in rules order, it prints
// a table of that zone's sub-zone slots followed by a note for each drawn angler sitting out
// there. A day not in the record gets only its header.
std::string drawPdf(const CompetitionRecord& record, const Translate& translate,
                    const std::vector<int>& days) {
    ReportDocument doc(record, translate);
    const RuleView rules = viewRules(record.rules);
    const DocumentNames names(record.competition);
    const std::vector<TableColumn> columns = {
        {doc.translate("peg"), 12},
        {doc.translate("pdfSubZone"), 12, Align::center},
        {doc.translate("team"), std::nullopt},
        {doc.translate("angler"), std::nullopt},
    };
    // Small type, tight padding and keepTogether let a whole zone's draw table fit compactly.
    TableOptions options;
    options.fontSize = 7.5;
    options.padding = {0.7, 1.2, 0.7, 1.2};
    options.keepTogether = true;

    for (size_t k = 0; k < days.size(); ++k) {
        if (k > 0) doc.newPage();
        doc.header(doc.translate("draw") + " · " + dayHead(doc, days[k]));
        const CompetitionDay* day = findDay(record.competition, days[k]);
        for (const std::string& zone : rules.zones) {
            const auto subZones = subZonesOf(day, zone);
            if (subZones.empty()) continue;
            ReportTable table{columns, {}, options, doc.translate("zone") + " " + zone, std::nullopt};
            for (const SubZone* sz : subZones) {
                const std::string index = std::to_string(sz->index);
                for (const Slot& slot : sz->slots) {
                    // Each slot kind gives one four-cell row. An angler slot shows peg, sub-zone,
                    // team and name. A filler shows "x" for the peg and the filler text naming its
                    // source peg in the team column. An empty peg puts the emptyPeg label in the
                    // angler column.
                    switch (slot.kind) {
                        case SlotKind::angler:
                            table.rows.push_back({slot.peg, index, names.anglerTeamName(slot.anglerId),
                                                  names.anglerName(slot.anglerId)});
                            break;
                        case SlotKind::filler:
                            table.rows.push_back(
                                {"x", index, doc.translate("filler", {{"peg", slot.sourcePeg}}), ""});
                            break;
                        case SlotKind::empty:
                            table.rows.push_back({slot.peg, index, "", doc.translate("emptyPeg")});
                            break;
                    }
                }
            }
            doc.table(table);
            // Sitting-out notes are printed only when the day exists in the record.
            if (day)
                for (const std::string& drawn : sittingOut(*day, zone))
                    doc.note(doc.translate("sitsOut", {{"name", names.anglerName(drawn)}}));
        }
    }
    return doc.finish();
}

std::vector<std::string> speciesRuleLines(const CompetitionRecord& record, const Translate& translate) {
    const RuleView rules = viewRules(record.rules);
    // The language is chosen by translating "langCode": any answer other than "en" gives "af".
    const std::string lang = translate("langCode", Json::object()) == "en" ? "en" : "af";
    std::vector<std::string> lines;
    // Each catch group with a maxFish produces a bag-limit line.
    for (const CatchGroup& group : rules.groups)
        if (group.maxFish)
            lines.push_back(speciesDisplayName(group.name, lang) + ": " +
                            translate("pdfMaxFish", {{"max", *group.maxFish}}));
    for (const SpeciesRule& species : rules.species) {
        std::vector<std::string> texts;
        // A species that is not weighed gets only the not-weighed text, even if it has a minimum
        // length. A weighed species gets a line only when it has a minimum length.
        if (!species.weighed)
            texts.push_back(translate("pdfNotWeighed", Json::object()));
        else if (species.minLengthMm)
            texts.push_back(translate("pdfMinLength", {{"mm", *species.minLengthMm}}));
        if (!texts.empty())
            lines.push_back(speciesDisplayName(species.name, lang) + ": " + joined(texts, ", "));
    }
    return lines;
}

// Prints one page per zone that has sub-zones on this day, with one table per sub-zone. Blank
// cards leave the catch cells empty and end with penalty and signature columns. Filled cards take
// each slot's result by zone, sub-zone and peg.
std::string scoreCardsPdf(const CompetitionRecord& record, const Results& results, const Translate& translate,
                          int day, bool blank) {
    ReportDocument doc(record, translate);
    const RuleView rules = viewRules(record.rules);
    const DocumentNames names(record.competition);
    const CompetitionDay* dayRecord = findDay(record.competition, day);
    const bool grouped = usesGroupColumns(rules);
    const std::vector<std::string> catchGroups = catchColumnGroups(rules);
    // The helper column and the adjusted points column appear only when the rules have helper
    // ratings.
    const bool helper = !rules.helperRating.empty();

    // Columns: leading, then fish and weight per group, then trailing; the angler column
    // takes what the others leave.
    std::vector<TableColumn> columns = {
        {doc.translate("peg"), 10},
        {doc.translate("angler"), 0},
        {doc.translate("pdfNo"), 13, Align::right},
        {doc.translate("team"), grouped ? 26.0
                                : blank ? 27.0
                                        : 34.0},
    };
    if (helper) columns.push_back({doc.translate("pdfHelper"), 8, Align::center});
    // leading counts the columns before the catch pairs: 4, or 5 with the helper column.
    const int leading = static_cast<int>(columns.size());
    for (size_t g = 0; g < catchGroups.size(); ++g) {
        columns.push_back({doc.translate("fish"), grouped ? 8.0 : 10.0, Align::right});
        columns.push_back({doc.translate("pdfWeight"), grouped ? 14.0 : 15.0, Align::right});
    }
    const size_t trailingStart = columns.size();
    if (blank) {
        columns.push_back({doc.translate("pdfPenalty"), 12, Align::right});
        columns.push_back({doc.translate("pdfSignature"), 26});
    } else {
        columns.push_back({doc.translate("pdfCatchPts"), 15, Align::right});
        if (helper) columns.push_back({doc.translate("pdfAdjusted"), 15, Align::right});
        columns.push_back({doc.translate("pdfZonePts"), 11, Align::right});
        columns.push_back({doc.translate("pdfPenalty"), 11, Align::right});
    }
    const int trailing = static_cast<int>(columns.size() - trailingStart);
    // The angler column's width of 0 adds nothing to the sum, and it then gets the width left
    // over. Example, not grouped, not blank, no helper: 10+13+34 + 10+15 + 15+11+11 = 119, so the
    // angler column gets contentWidth − 119.
    double others = 0;
    for (const auto& c : columns) others += c.width.value_or(0);
    columns[1].width = doc.contentWidth() - others;

    const auto groupHead = groupHeadRow(rules, doc.lang(), leading, trailing);

    TableOptions options;
    options.keepTogether = true;
    // Blank cards have taller rows to leave room for handwriting.
    options.minRowHeight = blank ? 7.8 : 5.0;

    // Keyed by zone, sub-zone index and peg. The views point into the results' strings, which
    // outlive this call.
    std::map<std::tuple<std::string_view, int, std::string_view>, const SlotResult*> slotResults;
    if (auto it = results.slots.find(day); it != results.slots.end())
        for (const SlotResult& s : it->second)
            slotResults.emplace(std::tuple{std::string_view(s.zone), s.subZone, std::string_view(s.peg)}, &s);

    // Blank cards, and slots without a result, get two empty cells per catch column so the cells
    // after them stay under the right heads.
    const auto catchCells = [&](std::vector<TableCell>& cells, const SlotResult* result) {
        if (blank || !result)
            cells.insert(cells.end(), 2 * catchGroups.size(), TableCell());
        else
            appendCatchCells(cells, rules, catchGroups, *result);
    };
    const auto pointsCells = [&](std::vector<TableCell>& cells, const SlotResult* result) {
        cells.emplace_back(result ? formatNumber(result->catchPoints) : "");
        if (helper) cells.emplace_back(result ? formatNumber(result->adjustedCatchPoints) : "");
        cells.emplace_back(result ? formatNumber(result->zonePoints) : "");
    };
    // Filler rows fill the peg and angler cells themselves, so this count pads only No., team and
    // the helper column if it is present.
    const int leadingAfterAngler = leading - 2;

    const std::string title =
        doc.translate(blank ? "blankScoreCard" : "scoreCards") + " · " + dayHead(doc, day);
    const std::vector<std::string> ruleLines =
        blank ? speciesRuleLines(record, translate) : std::vector<std::string>{};
    bool anyZone = false;
    for (const std::string& zone : rules.zones) {
        const auto subZones = subZonesOf(dayRecord, zone);
        if (subZones.empty()) continue;
        // Each zone after the first starts on a new page.
        if (anyZone) doc.newPage();
        anyZone = true;
        doc.header(title + " · " + doc.translate("zone") + " " + zone);
        if (!ruleLines.empty()) doc.note(doc.translate("pdfSpeciesRules") + ": " + joined(ruleLines, " · "));
        for (const SubZone* sz : subZones) {
            ReportTable table{
                columns, {}, options, doc.translate("subZone") + " " + std::to_string(sz->index), groupHead};
            for (const Slot& slot : sz->slots) {
                auto found =
                    slotResults.find({std::string_view(sz->zone), sz->index, std::string_view(slot.peg)});
                const SlotResult* result = found == slotResults.end() ? nullptr : found->second;
                std::vector<TableCell> cells;
                switch (slot.kind) {
                    case SlotKind::angler: {
                        cells = {slot.peg, names.anglerName(slot.anglerId),
                                 names.affiliationNo(slot.anglerId), names.anglerTeamName(slot.anglerId)};
                        if (helper) {
                            const Angler* a = names.angler(slot.anglerId);
                            cells.emplace_back(a && a->helperRating ? formatNumber(*a->helperRating) : "");
                        }
                        catchCells(cells, result);
                        // On blank cards the 2 empty cells fill exactly the penalty and signature
                        // columns.
                        if (blank) {
                            cells.insert(cells.end(), 2, TableCell());
                        } else {
                            pointsCells(cells, result);
                            // dayRecord cannot be null here: subZonesOf returns nothing for a null
                            // day, so no zone reaches this loop.
                            const double* penalty = dayRecord->anglerPenalties.find(slot.anglerId);
                            cells.emplace_back(penalty && *penalty != 0 ? formatNumber(*penalty) : "");
                        }
                        break;
                    }
                    case SlotKind::filler:
                        cells = {"x", doc.translate("filler", {{"peg", slot.sourcePeg}})};
                        cells.insert(cells.end(), leadingAfterAngler, TableCell());
                        catchCells(cells, result);
                        if (blank) {
                            cells.insert(cells.end(), 2, TableCell());
                        } else {
                            pointsCells(cells, result);
                            // A filler has no angler penalty, so its penalty cell stays empty.
                            cells.emplace_back("");
                        }
                        break;
                    case SlotKind::empty:
                        cells = {slot.peg, doc.translate("emptyPeg")};
                        // An empty peg row is padded with empty cells up to the full column count.
                        cells.resize(columns.size());
                        break;
                }
                table.rows.emplace_back(std::move(cells));
            }
            doc.table(table);
        }
    }
    // When no zone had sub-zones for the day, the document holds just the heading and the noDraw
    // text.
    if (!anyZone) {
        doc.header(doc.translate("scoreCards") + " · " + dayHead(doc, day));
        doc.setFont({false, 10});
        doc.text(doc.translate("noDraw"), ReportDocument::kMargin, doc.y, Rgb::grey(20));
    }
    return doc.finish();
}

}  // namespace vb
