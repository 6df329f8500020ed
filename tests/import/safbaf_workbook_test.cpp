/*
 * Tests loadSafbafWorkbook and importedRecord against federation workbooks that the fixture builds
 * in memory. smallWorkbook describes the content, smallWorkbookSheets then plants the odd cells a
 * real workbook may hold, and imported() loads that once and shares the result with the first
 * tests. Most checks compare the JSON text of a part of the Competition, so field order, nulls and
 * left-out members are checked too. The other tests edit the sheets themselves to check missing
 * sheets, date cells, the record's name and rules, and a full championship fixture.
 */
#include "import/safbaf_workbook.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "model/json.h"
#include "support/workbook_fixture.h"

namespace vb {
namespace {

using test::FederationWorkbook;
using test::FixtureSheet;
using test::FixtureValue;
using ::testing::ElementsAre;

// Returns a reference so callers edit the sheet in place; a name that is not there throws, which
// fails the test instead of silently editing nothing.
FixtureSheet& sheetNamed(std::vector<FixtureSheet>& sheets, const std::string& name) {
    for (auto& s : sheets)
        if (s.name == name) return s;
    throw std::runtime_error("no sheet " + name);
}

// Three teams; Gauteng A has a reserve (109). Day 1 shows the run rules of the score card,
// day 2 a reserve fishing for a teammate, day 3 two teammates who swapped zones.
FederationWorkbook smallWorkbook() {
    FederationWorkbook wb;
    wb.level = "Provinsiaal";
    wb.classText = "Seniors A&B";
    wb.dates = "1-3 Maart 2025";
    wb.venue = " Vaaldam ";
    // The empty middle organiser is dropped on import, so DetailsTeamsAndBonuses expects two
    // organisers; the empty zone official below is dropped the same way.
    wb.organisers = {"Gauteng Oewerhengel", "", "Vaal Hengelklub"};
    wb.chief = "J. van der Merwe";
    wb.control = "P. Nel";
    wb.zoneOfficials = {"A. Botha", "", "K. Pretorius"};
    wb.computer = "L. Steyn";
    // One bonus flag per day; Vrystaat's empty list means no bonus on any day. Gauteng A's day-2
    // flag is turned on later by the I36 cell in smallWorkbookSheets.
    wb.teams = {{"Gauteng A", {true, false, false}}, {"Noordwes", {false, false, true}}, {"Vrystaat", {}}};
    // Entries are {affiliation, name, team, helper rating, nominated}. Eva's team is spelled in
    // lower case and is kept as written; Frik's empty team is overwritten with 12 in
    // smallWorkbookSheets.
    wb.anglers = {{101, "Anna", "Gauteng A", 3, true},
                  {102, "Ben", "Gauteng A"},
                  {109, "Rina", "Gauteng A"},
                  {201, "Carl", "Noordwes", 1.5},
                  {202, "Dirk", "Noordwes"},
                  {301, "Eva", "vrystaat"},
                  {302, "Frik", ""},
                  {401, "Gert", "Vrystaat"}};
    // Keyed by {day, affiliation}: 5 for Carl on day 2. Team penalties are keyed by {day, team
    // name}.
    wb.anglerPenalties[{2, 201}] = 5;
    wb.teamPenalties[{3, "Noordwes"}] = 10;
    // Entries are {peg, affiliation, yellowfish, weight, other fish, other weight}; 0 marks an
    // empty peg, x or X a filler, and a blank peg ends a run. A1 to A7 become zone A sub-zone 1,
    // while b1, b2 and then B3, b4 become B sub-zones 1 and 2, so the peg letter counts whatever
    // its case.
    wb.scoreCards[0] = {{"A1", 101, 3, 1.2, 1, 0.35},
                        {"A2", 201, 0, 0.8},
                        {"A3", 0},
                        {"A4", 301},
                        {"A5", 0},
                        {"A6", 0},
                        {"A7", 401},
                        {"x"},
                        {""},
                        {"b1", 102},
                        {"b2", 202},
                        {"x"},
                        {""},
                        {"X"},  // fillers alone make no sub-zone
                        {""},
                        {"B3", 302},
                        {"b4", 0},
                        {"X"}};
    // Rina (109) fishes C1 for Gauteng A, and DrawOrderAndSubstitutions reads this as standing in
    // for Anna.
    wb.scoreCards[1] = {{"C1", 109, 2, 0.9}, {"C2", 201}, {"C3", 301}, {"C4", 401}, {""},
                        {"D1", 102},         {"D2", 202}, {"D3", 302}};
    // Ben (102) fishes E1 and Anna (101) fishes F1, the reverse of their day-1 zones.
    wb.scoreCards[2] = {{"E1", 102}, {"E2", 201}, {"E3", 301}, {""}, {"F1", 101}, {"F2", 202}, {"F3", 302}};
    // One species per heavy-fish column. A column with an empty name drops its weights, so Carl's
    // 1.2 is lost and his 4.1 stays under Baber; 999 is no angler, so its 3 is dropped.
    wb.heaviestSpecies = std::array<std::string, 7>{"Karp", "", "Baber", "", "", "", ""};
    wb.heavyFish = {{101, {2.5, 0, 0}}, {999, {3}}, {201, {0, 1.2, 4.1}}};
    return wb;
}

// The small workbook with the odd cells a real one may hold.
std::vector<FixtureSheet> smallWorkbookSheets() {
    auto sheets = smallWorkbook().sheets();
    auto& details = sheetNamed(sheets, test::kDetailsSheet);
    // A rich-text cell of two runs reads as the joined text Gauteng A.
    details.set("B36", FixtureValue::rich({"Gauteng", " A"}));
    // This padded, upper-case JA is what turns on Gauteng A's day-2 bonus expected in
    // DetailsTeamsAndBonuses.
    details.set("I36", " JA ");
    details.set("B42", "Gauteng A");  // a repeated team is taken once
    details.set("G42", "Ja");
    auto& people = sheetNamed(sheets, test::kAnglersSheet);
    people.set("I20", "501");  // a number stored as text: no affiliation number, row skipped
    people.set("J20", "Hannes");
    people.set("I21", 502);                                         // no name: skipped
    // Its cached result is 101, so the row counts as a repeat of Anna; the stored result decides,
    // not the formula text.
    people.set("I22", FixtureValue::formulaNumber("=100+1", 101));  // repeated: skipped
    people.set("J22", "Anna weer");
    // Replaces Carl's 1.5, so his helperRating comes out null.
    people.set("L13", "3");  // helper rating as text: none
    people.set("N16", 12);   // a number where a team name belongs: its decimal text
    // Rina's nominated flag: padded lower-case ja still reads as yes.
    people.set("O12", " ja ");
    auto& stats = sheetNamed(sheets, test::kStatisticsSheet);
    stats.set("C30", "202");  // not a number: skipped
    stats.set("M30", 7);
    auto& card1 = sheetNamed(sheets, test::scoreCardSheet(1));
    card1.set("G14", "2");  // fish stored as text count as 0
    // An error value in Gert's fish cell also counts as 0, which is what the check of catches 401
    // relies on.
    card1.set("G19", FixtureValue::error("#N/A"));
    card1.cells.erase("E17");  // empty affiliation cell: an empty peg
    return sheets;
}

// Loads the planted workbook once, on first use, into a function-local static. A failed load
// throws, failing whichever test asked first. Tests only read the shared result.
const Competition& imported() {
    static const Competition competition = [] {
        auto result = loadSafbafWorkbook(test::writeWorkbook(smallWorkbookSheets()));
        if (!result) throw std::runtime_error(result.error());
        return *result;
    }();
    return competition;
}

std::string json(const auto& value) {
    return toJsonText(toJson(value));
}
// One member of a day in its JSON form.
std::string dayMember(const Competition& c, int day, const char* member) {
    return toJsonText(toJson(c.days[static_cast<size_t>(day - 1)])[member]);
}

// The name joins level, class and dates with a middle dot. The class text Seniors A&B splits into
// section seniors and division A&B, and the padded venue is trimmed.
TEST(SafbafWorkbook, DetailsTeamsAndBonuses) {
    const Competition& c = imported();
    EXPECT_EQ(c.name, "Provinsiaal · Seniors A&B · 1-3 Maart 2025");
    EXPECT_EQ(c.section, "seniors");
    EXPECT_EQ(c.division, "A&B");
    EXPECT_EQ(c.level, "Provinsiaal");
    EXPECT_EQ(c.venue, "Vaaldam");
    EXPECT_EQ(c.dates, "1-3 Maart 2025");
    EXPECT_THAT(c.organisers, ElementsAre("Gauteng Oewerhengel", "Vaal Hengelklub"));
    EXPECT_EQ(toJsonText(toJson(c)["officials"]),
              R"([{"role":"chief","name":"J. van der Merwe"},{"role":"control","name":"P. Nel"},)"
              R"({"role":"zone","name":"A. Botha"},{"role":"zone","name":"K. Pretorius"},)"
              R"({"role":"computer","name":"L. Steyn"}])");
    ASSERT_EQ(c.teams.size(), 3u);
    EXPECT_EQ(json(c.teams[0]), R"({"id":"Gauteng A","name":"Gauteng A"})");
    ASSERT_EQ(c.days.size(), 3u);
    EXPECT_EQ(dayMember(c, 1, "teamBonus"), R"({"Gauteng A":true,"Noordwes":false,"Vrystaat":false})");
    EXPECT_EQ(dayMember(c, 2, "teamBonus"), R"({"Gauteng A":true,"Noordwes":false,"Vrystaat":false})");
    EXPECT_EQ(dayMember(c, 3, "teamBonus"), R"({"Gauteng A":false,"Noordwes":true,"Vrystaat":false})");
    EXPECT_EQ(dayMember(c, 1, "anglerPenalties"), "{}");
    EXPECT_EQ(dayMember(c, 2, "anglerPenalties"), R"({"201":5})");
    EXPECT_EQ(dayMember(c, 3, "teamPenalties"), R"({"Noordwes":10})");
}

// The order follows the sheet, with the planted odd rows skipped. startZone is the zone of the
// angler's day-1 peg, so Rina, who did not fish day 1, gets null.
TEST(SafbafWorkbook, AnglersWithOddCells) {
    const Competition& c = imported();
    std::vector<std::string> rows;
    for (const auto& a : c.anglers) rows.push_back(json(a));
    EXPECT_THAT(
        rows,
        ElementsAre(
            R"({"id":"101","name":"Anna","teamId":"Gauteng A","startZone":"A","affiliationNo":101,"helperRating":3,"nominated":true})",
            R"({"id":"102","name":"Ben","teamId":"Gauteng A","startZone":"B","affiliationNo":102,"helperRating":null,"nominated":false})",
            R"({"id":"109","name":"Rina","teamId":"Gauteng A","startZone":null,"affiliationNo":109,"helperRating":null,"nominated":true})",
            R"({"id":"201","name":"Carl","teamId":"Noordwes","startZone":"A","affiliationNo":201,"helperRating":null,"nominated":false})",
            R"({"id":"202","name":"Dirk","teamId":"Noordwes","startZone":"B","affiliationNo":202,"helperRating":null,"nominated":false})",
            R"({"id":"301","name":"Eva","teamId":"vrystaat","startZone":"A","affiliationNo":301,"helperRating":null,"nominated":false})",
            R"({"id":"302","name":"Frik","teamId":"12","startZone":"B","affiliationNo":302,"helperRating":null,"nominated":false})",
            R"({"id":"401","name":"Gert","teamId":"Vrystaat","startZone":"A","affiliationNo":401,"helperRating":null,"nominated":false})"));
}

// The catches hold one entry for each of the seven anglers on the day-1 card. Totals add the two
// groups: for 101, 3 + 1 = 4 fish and 1.2 + 0.35 = 1.55 kg.
TEST(SafbafWorkbook, ScoreCardRunsBecomeSubZones) {
    const CompetitionDay& day1 = imported().days[0];
    std::vector<std::string> subZones;
    for (const auto& s : day1.subZones) subZones.push_back(json(s));
    EXPECT_THAT(
        subZones,
        ElementsAre(
            R"({"zone":"A","index":1,"slots":[{"kind":"angler","peg":"A1","anglerId":"101"},)"
            R"({"kind":"angler","peg":"A2","anglerId":"201"},{"kind":"empty","peg":"A3"},)"
            R"({"kind":"angler","peg":"A4","anglerId":"301"},{"kind":"empty","peg":"A5"},{"kind":"empty","peg":"A6"},)"
            R"({"kind":"angler","peg":"A7","anglerId":"401"},{"kind":"filler","peg":"x@A1","sourcePeg":""}]})",
            R"({"zone":"B","index":1,"slots":[{"kind":"angler","peg":"b1","anglerId":"102"},)"
            R"({"kind":"angler","peg":"b2","anglerId":"202"},{"kind":"filler","peg":"x@B1","sourcePeg":""}]})",
            R"({"zone":"B","index":2,"slots":[{"kind":"angler","peg":"B3","anglerId":"302"},)"
            R"({"kind":"empty","peg":"b4"},{"kind":"filler","peg":"x@B2","sourcePeg":"b2"}]})"));
    Json catches = toJson(day1)["catches"];
    EXPECT_EQ(catches.size(), 7u);
    EXPECT_EQ(
        toJsonText(catches["101"]),
        R"({"fish":4,"weightKg":1.55,"groups":{"yellowfish":{"fish":3,"weightKg":1.2},"other":{"fish":1,"weightKg":0.35}}})");
    // Fish stored as text and an error value count as nothing.
    EXPECT_EQ(
        toJsonText(catches["201"]),
        R"({"fish":0,"weightKg":0.8,"groups":{"yellowfish":{"fish":0,"weightKg":0.8},"other":{"fish":0,"weightKg":0}}})");
    EXPECT_EQ(catches["401"]["fish"], 0);
}

TEST(SafbafWorkbook, DrawOrderAndSubstitutions) {
    const Competition& c = imported();
    // One draw order per day, each mapping a zone letter to the team on each peg in order.
    ASSERT_TRUE(c.drawOrder);
    ASSERT_EQ(c.drawOrder->size(), 3u);
    // Empty pegs go to the teams missing from the zone, as long as there are any; an angler of
    // the unknown team "vrystaat" keeps that id.
    EXPECT_EQ(json((*c.drawOrder)[0]), R"({"A":["Gauteng A","Noordwes","","vrystaat","","","Vrystaat"],)"
                                       R"("B":["Gauteng A","Noordwes","12","Vrystaat"]})");
    EXPECT_FALSE(c.days[0].substitutes);
    // Day 2: the reserve fished zone C, where the rotation had Anna (start A).
    EXPECT_EQ(dayMember(c, 2, "substitutes"), R"({"101":"109"})");
    // Day 3: Anna and Ben swapped zones E and F.
    EXPECT_EQ(dayMember(c, 3, "substitutes"), R"({"101":"102","102":"101"})");
}

// Without the heaviest-fish sheet the import still succeeds; an empty list is left out of the
// JSON, not written as [].
TEST(SafbafWorkbook, HeavyFishOfKnownAnglersUnderNamedSpecies) {
    EXPECT_EQ(toJsonText(toJson(imported())["heavyFish"]),
              R"([{"id":"heavy-9-E","anglerId":"101","species":"Karp","weightKg":2.5},)"
              R"({"id":"heavy-11-G","anglerId":"201","species":"Baber","weightKg":4.1}])");

    auto sheets = smallWorkbookSheets();
    std::erase_if(sheets, [](const FixtureSheet& s) { return s.name == test::kHeaviestSheet; });
    auto result = loadSafbafWorkbook(test::writeWorkbook(sheets));
    ASSERT_TRUE(result) << result.error();
    EXPECT_TRUE(result->heavyFish.empty());
    EXPECT_FALSE(toJson(*result).contains("heavyFish"));
}

// Each listed sheet is removed in turn, and the error must name it in the bilingual form. The
// heaviest-fish sheet is not in this list, and the previous test loads without it.
TEST(SafbafWorkbook, MissingSheetsAndUnreadableFilesFail) {
    for (std::string name : {std::string(test::kDetailsSheet), std::string(test::kAnglersSheet),
                             std::string(test::kStatisticsSheet), std::string(test::kTeamResultsSheet),
                             test::scoreCardSheet(1), test::scoreCardSheet(2), test::scoreCardSheet(3)}) {
        auto sheets = smallWorkbook().sheets();
        std::erase_if(sheets, [&](const FixtureSheet& s) { return s.name == name; });
        auto result = loadSafbafWorkbook(test::writeWorkbook(sheets));
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), "Werkblad ontbreek / sheet missing: " + name);
    }
    // Plain text is not a zip archive, so the load fails before any sheet is looked for.
    auto notZip = loadSafbafWorkbook("Naam;Span\nAnna;Gauteng A\n");
    ASSERT_FALSE(notZip);
    EXPECT_THAT(notZip.error(), ::testing::StartsWith("Nie 'n Excel-werkboek nie / not an Excel workbook"));
}

// The record name joins the non-empty parts among level, class and dates, as Klub · Gestremdes
// shows. When all three are empty it falls back to the file name, and the competition's own name
// stays empty. Gestremdes picks safbaf-disabled; otherwise the chosen safbaf-bank is kept.
TEST(SafbafWorkbook, RecordTakesTheSectionsTemplateAndAName) {
    const RuleSet& chosen = *builtInRuleSet("safbaf-bank");
    struct Case {
        const char* level;
        const char* classText;
        const char* dates;
        const char* name;
        const char* rules;
    } cases[] = {
        {"", "", "", "telling 2025.xlsm", "safbaf-bank"},
        {"Klub", "Gestremdes", "", "Klub · Gestremdes", "safbaf-disabled"},
        {"", "Ladies A", "Maart", "Ladies A · Maart", "safbaf-bank"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.classText);
        FederationWorkbook wb = smallWorkbook();
        wb.level = c.level;
        wb.classText = c.classText;
        wb.dates = c.dates;
        auto imported = loadSafbafWorkbook(wb.bytes());
        ASSERT_TRUE(imported) << imported.error();
        CompetitionRecord record = importedRecord(*imported, "telling 2025.xlsm", chosen);
        EXPECT_EQ(record.name, c.name);
        EXPECT_EQ(record.competition.name, std::string(c.name) == "telling 2025.xlsm" ? "" : c.name);
        EXPECT_EQ(record.rules.id(), c.rules);
        EXPECT_EQ(record.competition.days.size(), 3u);
        EXPECT_EQ(record.createdAt, record.updatedAt);
    }

    // A date-typed cell reads as its ISO date.
    auto sheets = smallWorkbook().sheets();
    // A real date in the dates cell is written in ISO form, both in dates and inside the name.
    sheetNamed(sheets, test::kDetailsSheet).set("C9", FixtureValue::date(2025, 3, 1));
    auto dated = loadSafbafWorkbook(test::writeWorkbook(sheets));
    ASSERT_TRUE(dated) << dated.error();
    EXPECT_EQ(dated->name, "Provinsiaal · Seniors A&B · 2025-03-01");
    EXPECT_EQ(dated->dates, "2025-03-01");
}

TEST(SafbafWorkbook, NationalChampionship) {
    // Written with inline strings, so the import must also work without a shared-string table.
    auto result = loadSafbafWorkbook(test::championshipWorkbook().bytes({.inlineStrings = true}));
    ASSERT_TRUE(result) << result.error();
    const Competition& c = *result;
    EXPECT_EQ(c.teams.size(), 21u);
    EXPECT_EQ(c.anglers.size(), 133u);
    for (const auto& day : c.days) {
        SCOPED_TRACE(day.day);
        EXPECT_EQ(day.subZones.size(), 18u);
        EXPECT_EQ(day.catches.size(), 126u);
        // Every zone of the draw order must list all 21 teams.
        for (const auto& order : *c.drawOrder)
            for (const auto& [zone, teams] : order) EXPECT_EQ(teams.size(), 21u);
    }
    // The one reserve who fished: on day 2 for Gauteng A's angler who started in E.
    EXPECT_FALSE(c.days[0].substitutes);
    EXPECT_EQ(dayMember(c, 2, "substitutes"), R"({"10005":"10007"})");
    EXPECT_FALSE(c.days[2].substitutes);
    EXPECT_EQ(c.heavyFish.size(), 12u);
}

}  // namespace
}  // namespace vb
