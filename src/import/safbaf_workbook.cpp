/*
 * Turns the bytes of the federation's scoring workbook into a Competition, using XlsxWorkbook for
 * the cells and the three cell rules below for their values. readWorkbook first demands every
 * required sheet. It then fills teams and day bonuses, anglers, angler and team penalties, the
 * three score cards, start zones, heavy fish and the descriptive fields. Only after that does it
 * derive the draw order and the substitutes, which are given the competition as filled so far.
 * anglerIndex, built from the anglers sheet, is the lookup later steps use to accept or reject
 * angler numbers; loadSafbafWorkbook turns a WorkbookError into a message.
 */
#include "import/safbaf_workbook.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <optional>
#include <unordered_map>

#include "draw/draw_engine.h"
#include "import/xlsx_reader.h"
#include "model/json.h"
#include "model/text.h"
#include "model/vocabulary.h"

namespace vb {
namespace {

// Sheet names are compared exactly, case and spaces included, by XlsxWorkbook::sheet, which
// returns the first sheet listed under a name.
constexpr const char* kDetailsSheet = "Kompetisie Besonderhede";
constexpr const char* kAnglersSheet = "Spanne & Pennommers";
constexpr const char* kStatisticsSheet = "Span Statistieke & Strafpunte";
constexpr const char* kTeamResultsSheet = "Spanuitslae";
constexpr const char* kHeaviestSheet = "Swaartste Spesie";
const char* const kScoreCardSheets[] = {"Telkaart, Dag 1", "Telkaart, Dag 2", "Telkaart, Dag 3"};
// Score-card sheet d (0 to 2) fills competition.days[d], whose day number is d + 1.
constexpr int kDays = 3;

// ---- The three cell rules -------------------------------------------------------------------

double cellNumber(const CellValue& value) {
    // Anything but a stored number counts as 0, including text such as "12" and empty cells, so
    // callers treat 0 as absent.
    const double* number = std::get_if<double>(&value);
    return number ? *number : 0;
}

// Text is trimmed, numbers go through formatJsNumber, booleans become "true" or "false", and an
// empty cell gives the empty string.
std::string cellText(const CellValue& value) {
    if (const auto* text = std::get_if<std::string>(&value)) return std::string(trimText(*text));
    if (const auto* number = std::get_if<double>(&value)) return formatJsNumber(*number);
    if (const auto* flag = std::get_if<bool>(&value)) return *flag ? "true" : "false";
    return {};
}

// Only ASCII letters are lowercased, after cellText has trimmed the value, so "JA" and " Ja " are
// yes, while "ja." or a stored boolean true are not.
bool isYes(const CellValue& value) {
    std::string text = cellText(value);
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text == "ja";
}

// The record keeps whole fish; a workbook may hold anything, so round and stay in range.
int wholeFish(double count) {
    // std::round rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3; a count of 1e12
    // is clamped to INT_MAX before the cast instead of overflowing it.
    return static_cast<int>(std::clamp(std::round(count), double{INT_MIN}, double{INT_MAX}));
}

// ---- Score-card rows ------------------------------------------------------------------------

enum class PegRow { none, angler, filler };

// "x" or "X" is a filler; a letter followed by one or more digits ("A1", "b12") is an angler peg;
// anything else, such as "A", "1A" or "AB1", is no peg and ends a run.
PegRow pegRow(std::string_view label) {
    if (label == "x" || label == "X") return PegRow::filler;
    auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (label.size() < 2 || !isLetter(label[0])) return PegRow::none;
    bool digits = std::all_of(label.begin() + 1, label.end(), [](char c) { return c >= '0' && c <= '9'; });
    return digits ? PegRow::angler : PegRow::none;
}

// number is the sheet row the label came from, used afterwards to read that row's columns E to J.
struct Row {
    int number;
    PegRow kind;
    std::string label;
};

// One score-card sheet: its runs of peg rows become the day's sub-zones and catches.
void readScoreCard(const XlsxSheet& sheet, CompetitionDay& day) {
    // First pass: collect runs of consecutive peg rows from column B, from row 13 to the sheet's
    // last row. A row without a peg label closes the current run, so a blank row between "A1" and
    // "A2" makes two runs.
    std::vector<std::vector<Row>> runs;
    bool inRun = false;
    for (int r = 13; r <= sheet.rowCount(); ++r) {
        std::string label = cellText(sheet.cell("B", r));
        PegRow kind = pegRow(label);
        if (kind == PegRow::none) {
            inRun = false;
            continue;
        }
        if (!inRun) runs.emplace_back();
        inRun = true;
        runs.back().push_back({r, kind, std::move(label)});
    }

    std::unordered_map<std::string, int> runsPerZone;
    for (const auto& run : runs) {
        auto first =
            std::find_if(run.begin(), run.end(), [](const Row& row) { return row.kind == PegRow::angler; });
        if (first == run.end()) continue;  // fillers only
        // The zone is the uppercased first letter of the run's first angler label, never of a
        // filler, and index counts this zone's runs on this day, so the second run of zone A gets
        // index 2.
        SubZone subZone;
        subZone.zone =
            std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(first->label[0]))));
        subZone.index = ++runsPerZone[subZone.zone];
        // A filler repeats the last real peg of the sub-zone just before, when of the same zone.
        std::string sourcePeg;
        // Only a non-filler slot can be the source, and that includes an empty peg; fillers in a
        // zone's first run, or right after a run of another zone, keep an empty sourcePeg.
        if (!day.subZones.empty() && day.subZones.back().zone == subZone.zone) {
            const auto& previous = day.subZones.back().slots;
            auto last = std::find_if(previous.rbegin(), previous.rend(),
                                     [](const Slot& s) { return s.kind != SlotKind::filler; });
            if (last != previous.rend()) sourcePeg = last->peg;
        }
        // Example: B13 "A1", B14 blank, B15 "A2", B16 "x" give sub-zone A index 1 with slot A1,
        // then A index 2 with A2 and filler "x@A2", whose sourcePeg is "A1". Fillers may stand
        // anywhere in a run, even before its first angler row.
        for (const auto& row : run) {
            Slot slot;
            if (row.kind == PegRow::filler) {
                slot.kind = SlotKind::filler;
                slot.peg = "x@" + subZone.zone + std::to_string(subZone.index);
                slot.sourcePeg = sourcePeg;
            } else if (double number = cellNumber(sheet.cell("E", row.number)); number == 0) {
                slot.kind = SlotKind::empty;
                slot.peg = row.label;
            } else {
                slot.kind = SlotKind::angler;
                slot.peg = row.label;
                slot.anglerId = formatJsNumber(number);
                GroupCatch yellowfish{wholeFish(cellNumber(sheet.cell("G", row.number))),
                                      cellNumber(sheet.cell("H", row.number)),
                                      {}};
                GroupCatch other{wholeFish(cellNumber(sheet.cell("I", row.number))),
                                 cellNumber(sheet.cell("J", row.number)),
                                 {}};
                CatchEntry entry;
                // The counts are added as doubles and passed through wholeFish, so two counts near
                // INT_MAX cannot overflow int.
                entry.fish = wholeFish(static_cast<double>(yellowfish.fish) + other.fish);
                entry.weightKg = roundWeight4(yellowfish.weightKg + other.weightKg);
                entry.groups = OrderedMap<GroupCatch>{{"yellowfish", yellowfish}, {"other", other}};
                day.catches.set(slot.anglerId, std::move(entry));
            }
            subZone.slots.push_back(std::move(slot));
        }
        day.subZones.push_back(std::move(subZone));
    }
}

// ---- The workbook ---------------------------------------------------------------------------

Competition readWorkbook(XlsxWorkbook& workbook) {
    // The heavy-fish sheet is optional; every other sheet is checked up front, so a missing one
    // fails with its name before anything is read.
    std::vector<std::string> required = {kDetailsSheet, kAnglersSheet, kStatisticsSheet, kTeamResultsSheet};
    required.insert(required.end(), std::begin(kScoreCardSheets), std::end(kScoreCardSheets));
    for (const auto& name : required)
        if (!workbook.sheet(name)) throw WorkbookError("Werkblad ontbreek / sheet missing: " + name);

    Competition competition;
    competition.days.resize(kDays);
    for (int d = 0; d < kDays; ++d) competition.days[static_cast<size_t>(d)].day = d + 1;

    // Details, teams and their bonuses. A repeated team name or affiliation number would
    // give two teams or anglers one id, so only its first row is taken.
    const XlsxSheet& details = *workbook.sheet(kDetailsSheet);
    auto text = [&](const char* address) { return cellText(details.cell(address)); };
    // Team names sit in column B of every second row from 36 to 76; the name serves as both id and
    // display name.
    for (int row = 36; row <= 76; row += 2) {
        std::string name = cellText(details.cell("B", row));
        if (name.empty() || std::any_of(competition.teams.begin(), competition.teams.end(),
                                        [&](const Team& t) { return t.id == name; }))
            continue;
        competition.teams.push_back({name, name, "", {}});
        const char* bonusColumns[] = {"G", "I", "K"};
        for (int d = 0; d < kDays; ++d)
            competition.days[static_cast<size_t>(d)].teamBonus.set(name,
                                                                   isYes(details.cell(bonusColumns[d], row)));
    }

    const XlsxSheet& people = *workbook.sheet(kAnglersSheet);
    std::unordered_map<std::string, size_t> anglerIndex;
    for (int row = 10; row <= 259; ++row) {
        double number = cellNumber(people.cell("I", row));
        std::string name = cellText(people.cell("J", row));
        // Rows without a number or a name are skipped.
        if (number == 0 || name.empty()) continue;
        Angler angler;
        angler.id = formatJsNumber(number);
        // An id seen earlier is skipped, so the first row for a number wins.
        if (anglerIndex.count(angler.id)) continue;
        angler.name = std::move(name);
        if (std::string team = cellText(people.cell("N", row)); !team.empty())
            angler.teamId = std::move(team);
        // The record holds affiliation numbers as whole numbers above 0.
        if (number >= 1 && number < 9.0e15 && number == std::floor(number))
            angler.affiliationNo = static_cast<std::int64_t>(number);
        if (const double* rating = std::get_if<double>(&people.cell("L", row))) angler.helperRating = *rating;
        angler.nominated = isYes(people.cell("O", row));
        anglerIndex.emplace(angler.id, competition.anglers.size());
        competition.anglers.push_back(std::move(angler));
    }

    const XlsxSheet& statistics = *workbook.sheet(kStatisticsSheet);
    // Penalty rows 8 to 337: column C holds the angler number and M, Q and X the points for days 1
    // to 3. Zero points are not stored, and the numbers are not checked against anglerIndex.
    for (int row = 8; row <= 337; ++row) {
        double number = cellNumber(statistics.cell("C", row));
        if (number == 0) continue;
        const char* columns[] = {"M", "Q", "X"};
        for (int d = 0; d < kDays; ++d)
            if (double points = cellNumber(statistics.cell(columns[d], row)); points != 0)
                competition.days[static_cast<size_t>(d)].anglerPenalties.set(formatJsNumber(number), points);
    }

    const XlsxSheet& teamResults = *workbook.sheet(kTeamResultsSheet);
    // Team penalties come from rows 9 to 29, keyed by the team name in column B, with columns Y,
    // AX and BY for the three days.
    for (int row = 9; row <= 29; ++row) {
        std::string team = cellText(teamResults.cell("B", row));
        if (team.empty()) continue;
        const char* columns[] = {"Y", "AX", "BY"};
        for (int d = 0; d < kDays; ++d)
            if (double points = cellNumber(teamResults.cell(columns[d], row)); points != 0)
                competition.days[static_cast<size_t>(d)].teamPenalties.set(team, points);
    }

    for (int d = 0; d < kDays; ++d)
        readScoreCard(*workbook.sheet(kScoreCardSheets[d]), competition.days[static_cast<size_t>(d)]);

    // Start zones from day 1; anglers without a day-1 peg are reserves.
    for (auto& angler : competition.anglers) angler.startZone = OptionalNullable<std::string>::null();
    // An angler on more than one day-1 peg takes the zone of the last one; slot ids not in
    // anglerIndex, and filler or empty slots, are ignored.
    for (const auto& subZone : competition.days[0].subZones)
        for (const auto& slot : subZone.slots)
            if (auto it = anglerIndex.find(slot.anglerId);
                slot.kind == SlotKind::angler && it != anglerIndex.end())
                competition.anglers[it->second].startZone = subZone.zone;

    if (const XlsxSheet* heavy = workbook.sheet(kHeaviestSheet)) {
        // Rows 9 to 25: column B is the angler number, and row 7 of columns E to K names the
        // species. A cell is skipped when its species header is empty or its weight is not above
        // 0, NaN included. The id joins row and column, e.g. "heavy-12-F", so it is unique within
        // the import.
        for (int row = 9; row <= 25; ++row) {
            std::string id = formatJsNumber(cellNumber(heavy->cell("B", row)));
            if (!anglerIndex.count(id)) continue;
            for (const char* column : {"E", "F", "G", "H", "I", "J", "K"}) {
                std::string species = cellText(heavy->cell(column, 7));
                double weight = cellNumber(heavy->cell(column, row));
                if (species.empty() || !(weight > 0)) continue;
                competition.heavyFish.push_back(
                    {"heavy-" + std::to_string(row) + "-" + column, id, std::move(species), weight, {}});
            }
        }
    }

    // The name joins the non-empty parts of C5, C7 and C9 with " · ": with C5 "L", C7 empty and C9
    // "D" it is "L · D".
    std::string level = text("C5"), classText = text("C7"), dates = text("C9");
    for (const std::string* part : {&level, &classText, &dates})
        if (!part->empty()) competition.name += (competition.name.empty() ? "" : " · ") + *part;
    // Section and division are set only when the class text parses; otherwise they keep their
    // defaults.
    if (auto parsed = parseSectionText(classText)) {
        competition.section = parsed->section;
        competition.division = parsed->division;
    }
    competition.level = level;
    competition.venue = text("C11");
    competition.dates = dates;
    for (const char* address : {"B14", "B16", "B18"})
        if (std::string name = text(address); !name.empty())
            competition.organisers.push_back(std::move(name));
    // Seven fixed cells, four of them zone officials; empty cells add no official.
    const std::pair<const char*, const char*> officials[] = {
        {"C21", "chief"}, {"C23", "control"}, {"C25", "zone"},    {"C27", "zone"},
        {"C29", "zone"},  {"C31", "zone"},    {"C33", "computer"}};
    for (const auto& [address, role] : officials)
        if (std::string name = text(address); !name.empty())
            competition.officials.push_back({role, name, {}});
    // Computed only after every field above is set, because deriveDrawOrder is given the whole
    // competition.
    competition.drawOrder = deriveDrawOrder(competition);

    // Who fished where the rotation had scheduled a teammate is that teammate's substitute.
    const RuleView rules = viewRules(*builtInRuleSet("safbaf-disabled"));
    // For each day, an angler slot whose angler has a team is compared with scheduledAngler for
    // that team, zone and day. When the rotation names someone else, substitutes maps the
    // scheduled id to the actual angler. The map is created only at the first substitution, so a
    // day without any leaves it unset.
    for (auto& day : competition.days) {
        for (const auto& subZone : day.subZones) {
            for (const auto& slot : subZone.slots) {
                if (slot.kind != SlotKind::angler) continue;
                auto it = anglerIndex.find(slot.anglerId);
                if (it == anglerIndex.end() || !competition.anglers[it->second].teamId) continue;
                const Angler* scheduled = scheduledAngler(
                    rules, competition, *competition.anglers[it->second].teamId, subZone.zone, day.day);
                if (!scheduled || scheduled->id == slot.anglerId) continue;
                if (!day.substitutes) day.substitutes.emplace();
                day.substitutes->set(scheduled->id, slot.anglerId);
            }
        }
    }
    return competition;
}

}  // namespace

// Only WorkbookError is caught: archive, XML, size and missing-sheet problems become the returned
// message, while any other exception passes to the caller.
Expected<Competition, std::string> loadSafbafWorkbook(std::string bytes) {
    try {
        XlsxWorkbook workbook(std::move(bytes));
        return readWorkbook(workbook);
    } catch (const WorkbookError& e) {
        return unexpected(std::string(e.what()));
    }
}

// Falls back to chosen when the section id is unknown or its template has no built-in rule set.
// The result refers either to a built-in rule set or to chosen itself, so it must not be kept
// longer than chosen.
const RuleSet& importRuleSet(const Competition& imported, const RuleSet& chosen) {
    if (const Section* section = sectionById(imported.section))
        if (const RuleSet* rules = builtInRuleSet(section->templateId)) return *rules;
    return chosen;
}

CompetitionRecord importedRecord(Competition imported, const std::string& fileName, const RuleSet& chosen) {
    std::string name = imported.name.empty() ? fileName : imported.name;
    const RuleSet& rules = importRuleSet(imported, chosen);
    return createRecord(name, rules, std::move(imported));
}

}  // namespace vb
