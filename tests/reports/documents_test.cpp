// The documents of the draw and the results, on small competitions that show one case each,
// read back with pdftotext.

#include "reports/documents.h"

#include <gtest/gtest.h>

#include <sstream>

#include "pdf_tools.h"
#include "scoring/scoring_engine.h"
#include "scoring/scoring_fixture.h"
#include "support/championship.h"

namespace vb {
namespace {

using test::lineOf;
using test::PdfFile;
using test::PdfWord;
using test::rulesWith;
using test::translateIn;

// Three teams of two zones' anglers; day 1 has zone A in two sub-zones (an empty peg and a
// filler) and zone B in one.
struct Competitors : test::ScoringFixture {
    // The rule set each record() takes; tests that need other rules pass them to the constructor.
    RuleSet rules;

    // Anglers a1 to a6 go two to a team by i / 2 + 1: a1 and a2 to Gauteng A, a3 and a4 to
    // Vrystaat, a5 and a6 to Boland, with affiliation numbers 1001 to 1006 in the same order.
    // Nobody is drawn until a test calls drawDayOne or subZone.
    explicit Competitors(RuleSet ruleSet = *builtInRuleSet("safbaf-disabled"), int days = 1)
        : ScoringFixture(days), rules(std::move(ruleSet)) {
        team("t1", "Gauteng A");
        team("t2", "Vrystaat");
        team("t3", "Boland");
        const char* names[] = {"Anna Botha", "Koos Nel",    "Sipho Dlamini",
                               "Marie Smit", "Johan Steyn", "Thabo Venter"};
        for (int i = 0; i < 6; ++i) {
            Angler& a = angler("a" + std::to_string(i + 1), "t" + std::to_string(i / 2 + 1));
            a.name = names[i];
            a.affiliationNo = 1001 + i;
        }
    }
    // Zone A gets two sub-zones, a1, an empty peg ("") and a3, then a5 and a filler that repeats
    // peg A3; zone B gets a2, a4 and a6. Peg numbers run on through the zone, so a5 sits on A4.
    void drawDayOne() {
        subZone(1, "A", {"a1", "", "a3"});
        subZone(1, "A", {"a5", "<A3"});
        subZone(1, "B", {"a2", "a4", "a6"});
    }
    // Builds the record from the present state of the competition, so tests set draws, catches and
    // ratings first and call this last.
    CompetitionRecord record() const {
        CompetitionRecord r;
        r.name = "Vaaldam League";
        r.rules = rules;
        r.competition = competition;
        return r;
    }
};

// Ends every page with a form feed and joins them, so one search covers the whole document.
std::string pdfText(const std::string& bytes) {
    PdfFile pdf(bytes);
    std::string all;
    for (const std::string& page : pdf.pages()) all += page + "\f";
    return all;
}

std::vector<std::string> pdfPages(const std::string& bytes) {
    return PdfFile(bytes).pages();
}

// The line of `text` holding `needle`, with runs of blanks squeezed to one.
std::string lineWith(const std::string& text, const std::string& needle) {
    // The first line holding needle wins; blanks before its first character are dropped, runs
    // inside shrink to one and trailing blanks are cut, so "  A1   1  Gauteng A " reads "A1 1
    // Gauteng A". Only spaces are squeezed.
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.find(needle) == std::string::npos) continue;
        std::string squeezed;
        for (char c : line)
            if (c != ' ' || (!squeezed.empty() && squeezed.back() != ' ')) squeezed += c;
        while (!squeezed.empty() && squeezed.back() == ' ') squeezed.pop_back();
        return squeezed;
    }
    // Returns a readable marker instead of failing, so EXPECT_EQ shows which needle had no line.
    return "<no line with " + needle + ">";
}

bool contains(const std::string& text, const std::string& needle) {
    return text.find(needle) != std::string::npos;
}

// Gives the first word whose text equals text exactly, with its page position, or nullptr when
// none matches.
const PdfWord* wordAt(const std::vector<PdfWord>& words, const std::string& text) {
    for (const PdfWord& w : words)
        if (w.text == text) return &w;
    return nullptr;
}

// ---- Draw -----------------------------------------------------------------------------------

TEST(DrawPdf, FillerInTheTeamColumnEmptyPegInTheAnglerColumn) {
    Competitors c;
    c.drawDayOne();
    PdfFile pdf(drawPdf(c.record(), translateIn("en"), {1}));
    const std::string page = pdf.pages().at(0);
    EXPECT_TRUE(contains(page, "Draw · Day 1")) << page;
    // The columns read peg, sub-zone, team, angler.
    EXPECT_EQ(lineWith(page, "A1 "), "A1 1 Gauteng A Anna Botha");
    // The empty peg keeps its number and shows "Empty peg" with no team.
    EXPECT_EQ(lineWith(page, "A2 "), "A2 1 Empty peg");
    // a5 opens sub-zone 2 yet gets peg A4, since peg numbers run through the whole zone.
    EXPECT_EQ(lineWith(page, "A4 "), "A4 2 Boland Johan Steyn");
    // The filler's peg shows as "x" and names the peg it repeats.
    EXPECT_EQ(lineWith(page, "(repeats"), "x 2 Filler (repeats peg A3)");
    EXPECT_LT(lineOf(page, "Zone A"), lineOf(page, "Zone B"));

    // Word positions show in which column a label starts: the filler's label under the Team head,
    // the empty peg's under the Angler head, within half a point.
    const auto words = pdf.words();
    const PdfWord* teamHead = wordAt(words, "Team");
    const PdfWord* anglerHead = wordAt(words, "Angler");
    ASSERT_TRUE(teamHead && anglerHead);
    EXPECT_NEAR(wordAt(words, "Filler")->left, teamHead->left, 0.5);
    EXPECT_NEAR(wordAt(words, "Empty")->left, anglerHead->left, 0.5);
}

TEST(DrawPdf, DayWithoutSubZonesGetsItsHeaderOnly) {
    Competitors c(*builtInRuleSet("safbaf-disabled"), 2);
    c.drawDayOne();
    // Days print in the order asked, one page each; day 2 has no sub-zones, so its page has no
    // zone heading ("Sone"), and day 7, past the competition's two days, still gets its header.
    const auto pages = pdfPages(drawPdf(c.record(), translateIn("af"), {2, 1, 7}));
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_TRUE(contains(pages[0], "Trekking · Dag 2")) << pages[0];
    EXPECT_FALSE(contains(pages[0], "Sone")) << pages[0];
    EXPECT_TRUE(contains(pages[1], "Trekking · Dag 1")) << pages[1];
    EXPECT_TRUE(contains(pages[1], "Leë pen")) << pages[1];
    EXPECT_TRUE(contains(pages[2], "Trekking · Dag 7")) << pages[2];
}

TEST(DrawAndScoreCards, SubZonesOfZonesNoLongerInTheRules) {
    // The rules name only zones C and D, so the draw's zones A and B have nowhere to go.
    Competitors c(rulesWith({{"structure.zones", Json::array({"C", "D"})}}));
    c.drawDayOne();
    const CompetitionRecord record = c.record();
    const Results results = computeResults(record.rules, record.competition);
    const auto draw = pdfPages(drawPdf(record, translateIn("en"), {1}));
    ASSERT_EQ(draw.size(), 1u);
    // The draw prints the day's header but no zone.
    EXPECT_FALSE(contains(draw[0], "Zone")) << draw[0];
    // Blank and filled cards both fall back to one page saying there is no draw, and the title
    // then lacks the word Blank.
    for (bool blank : {true, false}) {
        const auto cards = pdfPages(scoreCardsPdf(record, results, translateIn("en"), 1, blank));
        ASSERT_EQ(cards.size(), 1u);
        EXPECT_TRUE(contains(cards[0], "Score cards · Day 1")) << cards[0];
        EXPECT_TRUE(contains(cards[0], "There is no draw for this day yet.")) << cards[0];
        EXPECT_FALSE(contains(cards[0], "Blank")) << cards[0];
    }
}

// ---- Score cards ----------------------------------------------------------------------------

TEST(ScoreCardsPdf, BlankCardsShowNoCatchFilledCardsShowTheResults) {
    Competitors c;
    c.drawDayOne();
    // a1's catch is split into groups: 2 yellowfish for 1.25 kg and 1 other for 1.25 kg, 3 fish
    // and 2.5 kg in all.
    c.day(1).catches.set(
        "a1",
        CatchEntry{
            3, 2.5, OrderedMap<GroupCatch>{{"yellowfish", {2, 1.25, {}}}, {"other", {1, 1.25, {}}}}, {}});
    c.caught(1, "a3", 4, 3.2);  // totals only: all under the last group
    // a3 gets a penalty of 2 and a1 helper rating 3, to show both on the cards.
    c.day(1).anglerPenalties.set("a3", 2);
    c.competition.anglers[0].helperRating = 3;
    const CompetitionRecord record = c.record();
    const Results results = computeResults(record.rules, record.competition);

    const std::string blank = pdfText(scoreCardsPdf(record, results, translateIn("en"), 1, true));
    EXPECT_TRUE(contains(blank, "Blank score cards · Day 1 · Zone A")) << blank;
    EXPECT_TRUE(
        contains(blank, "Species rules: Yellowfish: at most 10 fish · Smallmouth yellowfish: min. 300 mm"))
        << blank;
    // Blank cards print the affiliation number and a1's helper rating 3; A3 has no rating, so its
    // row ends at the team.
    EXPECT_EQ(lineWith(blank, "A1 "), "A1 Anna Botha 1001 Gauteng A 3");
    EXPECT_EQ(lineWith(blank, "A3 "), "A3 Sipho Dlamini 1003 Vrystaat");
    EXPECT_EQ(lineWith(blank, "(repeats"), "x Filler (repeats peg A3)");
    // "Sig-" starts the signature head, which only blank cards carry.
    EXPECT_TRUE(contains(blank, "Sig-")) << blank;

    const std::string filled = pdfText(scoreCardsPdf(record, results, translateIn("en"), 1, false));
    EXPECT_TRUE(contains(filled, "Score cards · Day 1 · Zone A")) << filled;
    EXPECT_FALSE(contains(filled, "Species rules")) << filled;
    // Both group heads stand on one line over the catch columns.
    EXPECT_TRUE(contains(lineWith(filled, "Yellowfish"), "Other species")) << filled;
    // Catch points 55 less 9 % for helper rating 3; second behind A3.
    EXPECT_EQ(lineWith(filled, "A1 "), "A1 Anna Botha 1001 Gauteng A 3 2 1.250 1 1.250 55 50.05 2");
    EXPECT_EQ(lineWith(filled, "A3 "), "A3 Sipho Dlamini 1003 Vrystaat 0 0.000 4 3.200 72 72 3 2");
    // The filler row repeats A3's catch and points: 4 fish, 3.200 kg, 72.
    EXPECT_EQ(lineWith(filled, "(repeats"), "x Filler (repeats peg A3) 0 0.000 4 3.200 72 72 2");
    // Filled cards still show the empty peg by its label alone.
    EXPECT_EQ(lineWith(filled, "A2 "), "A2 Empty peg");
    EXPECT_FALSE(contains(filled, "Sig-")) << filled;
}

TEST(ScoreCardsPdf, OneTablePerSubZoneUnderOneHeaderPerZone) {
    Competitors c;
    c.drawDayOne();
    const CompetitionRecord record = c.record();
    const auto pages = pdfPages(
        scoreCardsPdf(record, computeResults(record.rules, record.competition), translateIn("en"), 1, true));
    // One page per zone: zone A's two sub-zones share the first page as two tables, and zone B has
    // the second.
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_TRUE(contains(pages[0], "Zone A")) << pages[0];
    EXPECT_LT(lineOf(pages[0], "Sub-zone 1"), lineOf(pages[0], "Sub-zone 2"));
    EXPECT_TRUE(contains(pages[1], "Blank score cards · Day 1 · Zone B")) << pages[1];
    EXPECT_TRUE(contains(pages[1], "Sub-zone 1")) << pages[1];
}

TEST(ScoreCardsPdf, ColumnsFollowGroupsAndHelperRatings) {
    // One group with no fish limit and one species with no minimum length leave no group head and
    // no species rule to print.
    Json oneGroup = Json::array({Json{{"id", "all"}, {"name", "Alles"}, {"maxFish", nullptr}}});
    Json species =
        Json::array({Json{{"name", "Karp"}, {"group", "all"}, {"weighed", true}, {"minLengthMm", nullptr}}});
    struct Case {
        RuleSet rules;
        bool groupHead;
        bool helper;
        bool speciesRules;
    };
    // safbaf-disabled shows group heads, the helper column ("Hel-") with its adjusted points
    // ("Adj.") and species rules; safbaf-bank drops the helper columns.
    const Case cases[] = {
        {*builtInRuleSet("safbaf-disabled"), true, true, true},
        {*builtInRuleSet("safbaf-bank"), true, false, true},
        {rulesWith({{"catch.groups", oneGroup}, {"catch.species", species}}), false, true, false},
    };
    for (const Case& k : cases) {
        Competitors c(k.rules);
        c.drawDayOne();
        c.caught(1, "a1", 4, 3.2);
        const CompetitionRecord record = c.record();
        const Results results = computeResults(record.rules, record.competition);
        const std::string filled = pdfText(scoreCardsPdf(record, results, translateIn("en"), 1, false));
        const std::string blank = pdfText(scoreCardsPdf(record, results, translateIn("en"), 1, true));
        SCOPED_TRACE(record.rules.id());
        EXPECT_EQ(contains(filled, "Other species"), k.groupHead) << filled;
        EXPECT_EQ(contains(filled, "Hel-"), k.helper) << filled;
        EXPECT_EQ(contains(filled, "Adj."), k.helper) << filled;
        EXPECT_EQ(contains(blank, "Species rules"), k.speciesRules) << blank;
        const std::string a1 = lineWith(filled, "A1 ");
        // All of a1's catch falls under the last group, so with two groups the row shows 0 fish
        // and 0.000 kg before 4 fish and 3.200 kg.
        EXPECT_TRUE(contains(a1, k.groupHead ? " 0 0.000 4 3.200 " : " 4 3.200 ")) << a1;
    }
}

TEST(SpeciesRuleLines, DefaultRulesInBothLanguages) {
    const CompetitionRecord record = Competitors().record();
    // One line per species rule, in the rule set's species order, translated into the document's
    // language.
    EXPECT_EQ(speciesRuleLines(record, translateIn("en")),
              (std::vector<std::string>{"Yellowfish: at most 10 fish", "Smallmouth yellowfish: min. 300 mm",
                                        "Largemouth yellowfish: release immediately, do not weigh"}));
    EXPECT_EQ(speciesRuleLines(record, translateIn("af")),
              (std::vector<std::string>{"Geelvis: hoogstens 10 vis", "Kleinbekgeelvis: min. 300 mm",
                                        "Grootbekgeelvis: dadelik vrylaat, nie weeg nie"}));
}

// ---- Results --------------------------------------------------------------------------------

// Anna and Thabo win sub-zones of three pegs with equal catches, and so do their teams;
// Marie has no peg.
Competitors tiedCompetition() {
    // Fish count, then weight, break ties; a1 and a6 are equal on both, so they stay tied.
    RuleSet rules = *builtInRuleSet("safbaf-bank");
    rules.set("individual.tieBreakers", Json::array({"totalFish", "totalWeight"}));
    Competitors c(rules);
    c.subZone(1, "A", {"a1", "a3", "a5"});
    // Sub-zone 2 ends on an empty peg, and Marie (a4) gets no peg at all.
    c.subZone(1, "A", {"a6", "a2", ""});
    c.caught(1, "a1", 3, 2.0);
    c.caught(1, "a6", 3, 2.0);
    c.caught(1, "a3", 1, 0.5);
    return c;
}

TEST(ResultDocuments, SharedPositionsKeepTheCompetitionOrder) {
    const CompetitionRecord record = tiedCompetition().record();
    const Results results = computeResults(record.rules, record.competition);
    const std::string teams = pdfText(teamResultsPdf(record, results, translateIn("en")));
    // Gauteng A and Boland share place 1, so Vrystaat is 3rd; each tied team's day position reads
    // 1.5, places 1 and 2 shared.
    EXPECT_EQ(lineWith(teams, "Gauteng"), "1 Gauteng A 3 (1.5) 3 2.000 3");
    EXPECT_EQ(lineWith(teams, "Boland"), "1 Boland 3 (1.5) 3 2.000 3");
    EXPECT_EQ(lineWith(teams, "Vrystaat"), "3 Vrystaat 2 (3) 1 0.500 2");
    // Shared places keep the teams in competition order, t1 before t3.
    EXPECT_LT(lineOf(teams, "Gauteng"), lineOf(teams, "Boland"));
    EXPECT_TRUE(
        contains(teams, "Day points with day position in brackets; includes POC bonus and penalties."));
    const std::string merit = pdfText(individualPdf(record, results, translateIn("en")));
    EXPECT_EQ(lineWith(merit, "Anna"), "1 Anna Botha 1001 Gauteng A 3 3 2.000 3");
    EXPECT_EQ(lineWith(merit, "Thabo"), "1 Thabo Venter 1006 Boland 3 3 2.000 3");
    EXPECT_LT(lineOf(merit, "Anna"), lineOf(merit, "Thabo"));
    EXPECT_FALSE(contains(merit, "Marie")) << "an angler without a peg is not listed";

    // In Afrikaans the team results fill page 1 and the merit list page 2.
    const auto all = pdfPages(allResultsPdf(record, results, translateIn("af")));
    ASSERT_EQ(all.size(), 2u);
    EXPECT_TRUE(contains(all[0], "Spanuitslae")) << all[0];
    EXPECT_TRUE(contains(all[1], "Meriete")) << all[1];
}

// Gauteng A and Vrystaat end on 5 points, Gauteng A with 12 fish to 10; three pairs of
// anglers end on equal points, two decided by fish and one by weight.
TEST(ResultDocuments, TheLaterOfTwoThatATieBreakerSeparatedIsMarkedAndFootnoted) {
    Competitors c;
    c.subZone(1, "A", {"a1", "a3", "a5"});
    c.subZone(1, "B", {"a4", "a2", "a6"});
    // Sub-zone A ranks a1, a3, a5 and sub-zone B ranks a4, a2, a6.
    c.caught(1, "a1", 8, 4);
    c.caught(1, "a3", 6, 3);
    c.caught(1, "a5", 1, 0.5);
    c.caught(1, "a4", 4, 6);
    c.caught(1, "a2", 4, 2);
    c.caught(1, "a6", 1, 1);
    const CompetitionRecord record = c.record();
    const Results results = computeResults(record.rules, record.competition);

    const std::string teams = pdfText(teamResultsPdf(record, results, translateIn("en")));
    // Gauteng A (a1 first, a2 second) and Vrystaat (a3 second, a4 first) each make 3 + 2 = 5; fish
    // decide before weight, so Gauteng A's 12 beat Vrystaat's 10 although Vrystaat weighed 9.000
    // kg to 6.000.
    EXPECT_EQ(lineWith(teams, "Gauteng A"), "1 Gauteng A 5 (1) 12 6.000 5");
    // "2=" marks the one a tie-breaker put behind.
    EXPECT_EQ(lineWith(teams, "Vrystaat"), "2= Vrystaat 5 (2) 10 9.000 5");
    EXPECT_EQ(lineWith(teams, "Boland"), "3 Boland 2 (3) 2 1.500 2");
    // The tie-break notes follow the note on day points.
    EXPECT_LT(lineOf(teams, "includes POC bonus"), lineOf(teams, "Tie-breakers"));
    EXPECT_EQ(lineWith(teams, "2= behind"), "2= behind Gauteng A: 5 points each; more fish: 12 v 10");

    const std::string merit = pdfText(individualPdf(record, results, translateIn("af")));
    // Marie tied Anna on 3 points but had 4 fish to 8.
    EXPECT_EQ(lineWith(merit, "Marie Smit"), "2= Marie Smit 1004 Vrystaat 3 4 6.000 3");
    EXPECT_EQ(lineWith(merit, "Thabo Venter"), "5 Thabo Venter 1006 Boland 1 1 1.000 1");
    // Thabo and Johan each caught one fish, so weight decides: 1.000 kg to 0.500.
    EXPECT_EQ(lineWith(merit, "Johan Steyn"), "6= Johan Steyn 1005 Boland 1 1 0.500 1");
    // The notes come after the table, under their Afrikaans heading.
    EXPECT_LT(lineOf(merit, "Johan Steyn"), lineOf(merit, "Uitklophoue"));
    for (const char* footnote : {"2= agter Anna Botha: 3 punte elk; meer vis: 8 teen 4",
                                 "4= agter Sipho Dlamini: 2 punte elk; meer vis: 6 teen 4",
                                 "6= agter Thabo Venter: 1 punt elk; meer massa: 1.000 teen 0.500"})
        EXPECT_TRUE(contains(merit, footnote)) << footnote << "\n" << merit;

    // Both documents together carry both sets; equal on every tie-breaker leaves no notes.
    const std::string all = pdfText(allResultsPdf(record, results, translateIn("en")));
    // The all-results document carries both the team and the angler notes.
    EXPECT_TRUE(contains(all, "12 v 10") && contains(all, "1.000 v 0.500")) << all;
    const CompetitionRecord tied = tiedCompetition().record();
    const std::string untied =
        pdfText(allResultsPdf(tied, computeResults(tied.rules, tied.competition), translateIn("en")));
    // In the tied competition nobody is separated, so there is neither a note nor an "=", and
    // shared places print without one.
    EXPECT_FALSE(contains(untied, "Tie-breakers") || contains(untied, "=")) << untied;
}

TEST(TrophyListPdf, ThreeTeamsTwoChampionAnglersNoDetailsNoHeavyFish) {
    Competitors c = tiedCompetition();
    // The bonus lifts Gauteng A from 3 to 6 points, ahead of Boland's 3.
    c.day(1).teamBonus.set("t1", true);  // Gauteng A first, Boland second
    const CompetitionRecord record = c.record();
    const Results results = computeResults(record.rules, record.competition);
    const std::string text = pdfText(trophyListPdf(record, results, translateIn("en")));
    // With no venue or officials set, the details block is left out.
    EXPECT_FALSE(contains(text, "Venue")) << text;
    // 3 + 3 + 1 fish and 2.0 + 2.0 + 0.5 = 4.5 kg.
    EXPECT_EQ(lineWith(text, "Total fish"), "Total fish 7");
    EXPECT_EQ(lineWith(text, "Total weight"), "Total weight 4.500 kg");
    EXPECT_FALSE(contains(text, "Heaviest fish per species")) << text;
    // With three teams there is no team awards section; the five-team test below has one.
    EXPECT_FALSE(contains(text, "Team awards")) << text;
    ASSERT_NE(text.find("Champion team"), std::string::npos) << text;
    const std::string championTeams = text.substr(text.find("Champion team"));
    // The champion places are listed from 3rd up to 1st.
    EXPECT_EQ(lineWith(championTeams, "3rd"), "3rd Vrystaat 2 1 0.500 kg");
    EXPECT_EQ(lineWith(championTeams, "2nd"), "2nd Boland 3 3 2.000 kg");
    EXPECT_EQ(lineWith(championTeams, "1st"), "1st Gauteng A 6 3 2.000 kg");
    EXPECT_LT(lineOf(championTeams, "3rd"), lineOf(championTeams, "2nd"));
    EXPECT_LT(lineOf(championTeams, "2nd"), lineOf(championTeams, "1st"));
    const std::string anglers = text.substr(text.find("Champion angler"));
    EXPECT_EQ(lineWith(anglers, "Sipho"), "3rd Sipho Dlamini Vrystaat 2 1 0.500 kg");
    // Two anglers sharing first are both Victor Ludorum, in competition order.
    EXPECT_EQ(lineWith(anglers, "Anna"), "Victor Ludorum Anna Botha Gauteng A 3 3 2.000 kg");
    EXPECT_EQ(lineWith(anglers, "Thabo"), "Victor Ludorum Thabo Venter Boland 3 3 2.000 kg");
    EXPECT_LT(lineOf(anglers, "Anna"), lineOf(anglers, "Thabo"));
    const std::string winners = text.substr(text.find("Daily winners"));
    // Each daily winner's line opens with the day number.
    EXPECT_EQ(lineWith(winners, "3rd"), "1 3rd Sipho Dlamini Vrystaat 2 1 0.500 kg");
    EXPECT_EQ(lineWith(winners, "1st"), "1 1st Anna Botha Gauteng A 3 3 2.000 kg");
}

TEST(TrophyListPdf, DetailsHeavyFishAndTeamAwards) {
    Competitors c(*builtInRuleSet("safbaf-bank"));
    // t4 and t5 make five teams, neither with anglers.
    for (int t = 4; t <= 5; ++t) c.team("t" + std::to_string(t), "Team " + std::to_string(t));
    c.competition.venue = "Vaaldam";
    // Officials of the same role are joined with a comma.
    c.competition.officials = {{"zone", "Zola", {}}, {"zone", "Sarel", {}}, {"chief", "Hannes", {}}};
    // Karp is entered for Koos Nel (a2) and printed as Carp; Baber has no angler, so only species
    // and weight show.
    c.competition.heavyFish = {{"h1", "a2", "Karp", 7.25, {}}, {"h2", "", "Baber", 12.5, {}}};
    c.subZone(1, "A", {"a1", "a3", "a5"});
    c.caught(1, "a1", 3, 1);
    c.caught(1, "a3", 2, 1);
    c.caught(1, "a5", 1, 1);
    const CompetitionRecord record = c.record();
    const std::string text =
        pdfText(trophyListPdf(record, computeResults(record.rules, record.competition), translateIn("en")));
    EXPECT_EQ(lineWith(text, "Venue"), "Venue Vaaldam");
    EXPECT_EQ(lineWith(text, "Zone official"), "Zone official Zola, Sarel");
    EXPECT_EQ(lineWith(text, "Chief official"), "Chief official Hannes");
    EXPECT_EQ(lineWith(text, "Carp"), "Carp Koos Nel Gauteng A 7.250 kg");
    EXPECT_EQ(lineWith(text, "Barbel"), "Barbel 12.500 kg");
    // Team awards come before the champion team.
    EXPECT_LT(lineOf(text, "Team awards"), lineOf(text, "Champion team"));
    // Team 5 caught nothing and is still listed, with zeros.
    EXPECT_EQ(lineWith(text, "Team 5"), "4th Team 5 0 0 0.000 kg");
}

TEST(CatchSummaryPdf, DayWithoutDrawTotalsAndHandicaps) {
    // Empty overrides keep the default rules; of the two days only day 2 has a draw.
    Competitors c(rulesWith({}), 2);
    c.subZone(2, "A", {"a1", "a3"});
    // 35 catch points less 15 % give 35 × 0.85 = 29.75.
    c.competition.anglers[0].helperRating = 4;  // -15 %
    c.caught(2, "a1", 2, 1.5);
    c.caught(2, "a3", 1, 0.5);
    const CompetitionRecord record = c.record();
    const auto pages = pdfPages(
        catchSummaryPdf(record, computeResults(record.rules, record.competition), translateIn("en")));
    // Day 1, day 2 and the totals, one page each.
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_TRUE(contains(pages[0], "Catch summary · Day 1")) << pages[0];
    EXPECT_TRUE(contains(pages[0], "There is no draw for this day yet.")) << pages[0];
    EXPECT_EQ(lineWith(pages[1], "Anna"), "A1 Anna Botha 1001 Gauteng A 0 0.000 2 1.500 35 -15% 29.75 2");
    EXPECT_EQ(lineWith(pages[1], "Sipho"), "A2 Sipho Dlamini 1003 Vrystaat 0 0.000 1 0.500 15 15 1");
    EXPECT_TRUE(contains(pages[2], "Catch summary · Totals")) << pages[2];
    // Anna did not fish on day 1, so its column shows a dash; day 2 reads "2 / 1.500".
    EXPECT_EQ(lineWith(pages[2], "Anna"), "1 Anna Botha Gauteng A - 2 / 1.500 2 1.500 2");
}

TEST(CatchSummaryAndTeamStats, FiveDaysDropTheDayCatchColumns) {
    // Five days, each with a draw of a1 and a3; only day 1 has a catch.
    Competitors c(rulesWith({{"structure.days", 5}, {"structure.zoneShiftPerDay", 1}}), 5);
    for (int d = 1; d <= 5; ++d) c.subZone(d, "A", {"a1", "a3"});
    c.caught(1, "a1", 2, 1.5);
    const CompetitionRecord record = c.record();
    const Results results = computeResults(record.rules, record.competition);
    const auto summary = pdfPages(catchSummaryPdf(record, results, translateIn("en")));
    // Five day pages and the totals.
    ASSERT_EQ(summary.size(), 6u);
    // With five days the totals page drops the per-day catch columns, and every "Day" head with
    // them.
    EXPECT_FALSE(contains(summary[5], "Day")) << summary[5];
    EXPECT_EQ(lineWith(summary[5], "Anna"), "1 Anna Botha Gauteng A 2 1.500 2");

    const std::string stats = pdfText(teamStatsPdf(record, results, translateIn("en")));
    // The team statistics likewise drop their fish / kg columns.
    EXPECT_FALSE(contains(stats, "fish / kg")) << stats;
    EXPECT_EQ(lineWith(stats, "Anna"), "1001 Anna Botha 2 0 0 0 0 2 1.500 2 1");
}

TEST(TeamStatsPdf, ReservesWhoNeverFishedAndTheTeamRow) {
    Competitors c;
    c.subZone(1, "A", {"a1", "a3", "a5"});
    c.caught(1, "a1", 2, 1.5);
    // a1's penalty of 1 and Gauteng A's bonus both reach the statistics.
    c.day(1).anglerPenalties.set("a1", 1);
    c.day(1).teamBonus.set("t1", true);
    const CompetitionRecord record = c.record();
    const std::string text =
        pdfText(teamStatsPdf(record, computeResults(record.rules, record.competition), translateIn("en")));
    EXPECT_TRUE(contains(text, "1. Gauteng A")) << text;
    // Anna's day shows 2 points with the penalty of 1 in brackets.
    EXPECT_EQ(lineWith(text, "Anna"), "1001 Anna Botha 2 / 1.500 2 (-1) 2 1.500 2 1");
    // Koos is in the team but never drawn, so his row is all dashes.
    EXPECT_EQ(lineWith(text, "Koos"), "1002 Koos Nel - - - - -");
    // Team points: 3 zone points and a bonus of 3 teams; no penalty note on the team row.
    EXPECT_EQ(lineWith(text.substr(text.find("1. Gauteng A")), "Team "), "Team 2 / 1.500 6 2 1.500 6 1");
    EXPECT_TRUE(contains(text, "Team points include the POC bonus and team penalties.")) << text;
}

TEST(MedalsPdf, CategoriesWithAndWithoutEntrants) {
    Competitors c;
    c.subZone(1, "A", {"a1", "a3", "a5"});
    c.caught(1, "a1", 2, 1.5);
    c.caught(1, "a3", 1, 0.5);
    // Anna (anglers[0]) and Sipho (anglers[2]) enter category 1; Johan fished without a category.
    c.competition.anglers[0].category = 1;
    c.competition.anglers[2].category = 1;
    const CompetitionRecord record = c.record();
    const Results results = computeResults(record.rules, record.competition);
    const std::string text = pdfText(medalsPdf(record, results, translateIn("en")));
    EXPECT_TRUE(contains(text, "No category, so no medal: Johan Steyn. Choose a category under Teams."))
        << text;
    EXPECT_EQ(lineWith(text, "Category 1"), "Category 1 (2 anglers)");
    EXPECT_EQ(lineWith(text, "Anna"), "Gold Anna Botha Gauteng A 1 3 2 1.500 kg");
    // A category with no anglers still gets its heading and a line saying so.
    EXPECT_EQ(lineWith(text, "Category 3"), "Category 3 (0 anglers)");
    EXPECT_EQ(lineWith(text.substr(text.find("Category 3")), "No anglers"), "No anglers in this category.");
    EXPECT_EQ(lineWith(text, "Gauteng "), "1 Gauteng 1 0 0 1");

    CompetitionRecord noMedals = record;
    // safbaf-bank awards no medals, so the same results give one page without the medal count.
    noMedals.rules = *builtInRuleSet("safbaf-bank");
    const auto pages = pdfPages(medalsPdf(noMedals, results, translateIn("en")));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_FALSE(contains(pages[0], "Medal count")) << pages[0];
}

// ---- Cards not all done, reserves fishing ----------------------------------------------------

TEST(ResultDocuments, EveryResultsDocumentSaysWhichDaysAreProvisionalUntilTheirCardsAreDone) {
    CompetitionRecord record = test::makeChampionship({.teams = 4});
    // Four teams; with day 3's catches cleared, only days 1 and 2 count.
    record.competition.days[2].catches = {};  // day 3 not fished yet: nothing to say of it
    const auto cardsOf = [&](int day) {
        return record.competition.days[static_cast<std::size_t>(day) - 1].subZones;
    };
    // Every day-1 card but zone A's is marked done: 5 of 6.
    for (const SubZone& subZone : cardsOf(1))
        if (subZone.zone != "A")
            record.competition.days[0].cardsDone.set(cardKey(subZone.zone, subZone.index), true);
    using Document = std::string (*)(const CompetitionRecord&, const Results&, const Translate&);
    const std::pair<const char*, Document> documents[] = {
        {"team results", [](const CompetitionRecord& r, const Results& s,
                            const Translate& t) { return teamResultsPdf(r, s, t); }},
        {"merit list", [](const CompetitionRecord& r, const Results& s,
                          const Translate& t) { return individualPdf(r, s, t); }},
        {"all results", [](const CompetitionRecord& r, const Results& s,
                           const Translate& t) { return allResultsPdf(r, s, t); }},
        {"trophy list", trophyListPdf},
        {"catch summary", catchSummaryPdf},
        {"team statistics", teamStatsPdf},
        {"medals", medalsPdf},
    };
    // The results are computed once and reused after the cards are marked done, so the note comes
    // from the record's cardsDone.
    const Results results = computeResults(record.rules, record.competition);
    for (const auto& [name, document] : documents) {
        SCOPED_TRACE(name);
        // The note is checked on page 1, in both languages.
        const std::string first = pdfPages(document(record, results, test::translateIn("en"))).at(0);
        // The dash as the documents' fonts have it.
        EXPECT_TRUE(contains(first, "Provisional - day 1: 5 of 6 cards done")) << first;
        EXPECT_TRUE(contains(first, "Provisional - day 2: 0 of 6 cards done")) << first;
        // Day 3 has no catches, so it is not called provisional.
        EXPECT_FALSE(contains(first, "day 3")) << first;
        const std::string af = pdfPages(document(record, results, test::translateIn("af"))).at(0);
        EXPECT_TRUE(contains(af, "Voorlopig - dag 1: 5 van 6 kaarte klaar")) << af;
    }
    // Marking every card of days 1 and 2 done removes the note from every document.
    for (int day : {1, 2})
        for (const SubZone& subZone : cardsOf(day))
            record.competition.days[static_cast<std::size_t>(day) - 1].cardsDone.set(
                cardKey(subZone.zone, subZone.index), true);
    for (const auto& [name, document] : documents) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(contains(pdfText(document(record, results, test::translateIn("en"))), "Provisional"));
    }
}

TEST(DrawPdf, SaysWhoSitsOutWhereAReserveFishes) {
    // With 4 teams, the championship fixture has reserves fishing on day 2.
    const CompetitionRecord record = test::makeChampionship({.teams = 4});
    const CompetitionDay& day2 = record.competition.days.at(1);
    ASSERT_TRUE(day2.substitutes && !day2.substitutes->empty());
    // Gives "?" for an id no angler has.
    const auto nameOf = [&](const std::string& id) {
        for (const Angler& angler : record.competition.anglers)
            if (angler.id == id) return angler.name;
        return std::string("?");
    };
    const std::string pages = pdfText(drawPdf(record, test::translateIn("en"), {1, 2}));
    const std::size_t dayTwo = pages.find("Draw · Day 2");
    ASSERT_NE(dayTwo, std::string::npos);
    // Each drawn angler a reserve replaces on day 2 is named as sitting out, and only after the
    // day 2 header.
    for (const auto& [drawn, reserve] : *day2.substitutes) {
        const std::size_t at = pages.find("Sits out: " + nameOf(drawn));
        EXPECT_NE(at, std::string::npos) << nameOf(drawn);
        EXPECT_GT(at, dayTwo) << "only on the day the reserve fishes";
    }
    // The Afrikaans draw gives the same note its own label.
    EXPECT_TRUE(contains(pdfText(drawPdf(record, test::translateIn("af"), {2})), "Sit uit: "));
}

}  // namespace
}  // namespace vb
