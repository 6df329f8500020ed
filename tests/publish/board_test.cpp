// The board's pages, as both boards (the website's and the program's) lay them out.

#include "publish/board.h"

#include <gtest/gtest.h>

#include "publish/results_document.h"
#include "scoring/scoring_engine.h"
#include "support/championship.h"
#include "text/number_format.h"

namespace vb {
namespace {

// Turns each page into its title key and "part/parts", so a whole cycle compares as one list; the
// second of two team pages becomes "teamResults 2/2".
std::vector<std::string> titles(const std::vector<BoardPage>& pages) {
    std::vector<std::string> out;
    for (const BoardPage& page : pages)
        out.push_back(page.titleKey + " " + std::to_string(page.part) + "/" + std::to_string(page.parts));
    return out;
}

// Plans the board from the championship fixture's results document, the same document the board
// reads, so these splits are the ones it shows.
TEST(Board, CyclesThroughTheChampionshipInPagesThatFit) {
    const CompetitionRecord record = test::makeChampionship();
    const Json doc = buildResultsDocument(record, computeResults(record.rules, record.competition));
    const std::vector<BoardPage> pages = planBoard(doc, "en");

    // 21 teams: 12 and 9; the top 20 anglers: 12 and 8; then the zone winners and the fish.
    ASSERT_GE(pages.size(), 6u);
    const std::vector<std::string> cycle = titles(pages);
    EXPECT_EQ(std::vector<std::string>(cycle.begin(), cycle.begin() + 4),
              (std::vector<std::string>{"teamResults 1/2", "teamResults 2/2", "boardTopAnglers 1/2",
                                        "boardTopAnglers 2/2"}));
    // 21 teams fill a first page of 12 and leave 9; the top 20 anglers give 12 and 8, so page
    // index 2 is full and index 3 holds the rest.
    EXPECT_EQ(pages[0].rows.size(), 12u);
    EXPECT_EQ(pages[1].rows.size(), 9u);
    EXPECT_EQ(pages[3].rows.size(), 8u);
    EXPECT_EQ(pages.back().titleKey, "heavyFishTitle");
    // No page of any kind may hold more rows than kBoardRowsPerPage.
    for (const BoardPage& page : pages) EXPECT_LE(page.rows.size(), std::size_t(kBoardRowsPerPage));

    // The rows follow the document's order, formatted as the results show them.
    const Json& team = doc["teams"][12];
    EXPECT_EQ(pages[1].rows[0][1], team["name"]);
    // Column 1 holds the name and column 3 the weight, formatted with 3 decimals.
    EXPECT_EQ(pages[1].rows[0][3], formatWeight(team["weightKg"].get<double>(), 3));
    // Angler 19 is the 20th, the last of the top 20; anglers beyond it never reach the board.
    EXPECT_EQ(pages[3].rows.back()[1], doc["anglers"][19]["name"]);

    // The zone winners are those of the last day, every one of them.
    std::size_t winners = 0;
    // Zone winners may run over several pages, so their rows are summed over every page titled
    // boardZoneWinners before comparing with the document's last day.
    for (const BoardPage& page : pages) {
        if (page.titleKey != "boardZoneWinners") continue;
        // Day 3 is the championship's last day.
        EXPECT_EQ(page.titleValues["day"], 3);
        winners += page.rows.size();
    }
    EXPECT_EQ(winners, doc["zoneWinners"].back()["winners"].size());
    EXPECT_GT(winners, 0u);
}

// Starts from the members every document carries and lets the case's members add to them or
// replace them; without daysWithResults the document has no day with results.
Json documentWith(Json members) {
    Json doc{{"format", "vangbord-results"}, {"version", 1}, {"slug", "s"}, {"name", "N"}, {"days", {1, 2}}};
    for (auto& [key, value] : members.items()) doc[key] = value;
    return doc;
}

// Teams T1 to Tcount with position and fish equal to i, a fixed 1.5 kg and i × 2.5 points;
// teamsOf(3) gives 2.5, 5 and 7.5 points.
Json teamsOf(int count) {
    Json teams = Json::array();
    for (int i = 1; i <= count; ++i)
        teams.push_back({{"position", i},
                         {"name", "T" + std::to_string(i)},
                         {"fish", i},
                         {"weightKg", 1.5},
                         {"points", i * 2.5}});
    return teams;
}

TEST(Board, PagesOfEdgeDocuments) {
    struct Case {
        const char* what;
        Json members;
        std::vector<std::string> titles;
    };
    const Json fish =
        Json::array({{{"species", "Karp"}, {"angler", "Jan"}, {"team", "Wes"}, {"weightKg", 4.2}}});
    // Even an empty document yields one team page, 12 teams fit one page and a 13th opens a
    // second, and members of the wrong type are skipped. The order matters: cases[5] is reused
    // below.
    const std::vector<Case> cases{
        {"no results yet: one empty team page", Json::object(), {"teamResults 1/1"}},
        {"teams but no day with results", {{"teams", teamsOf(3)}}, {"teamResults 1/1"}},
        {"exactly one page of teams",
         {{"daysWithResults", {1}}, {"teams", teamsOf(12)}},
         {"teamResults 1/1"}},
        {"one team over",
         {{"daysWithResults", {1}}, {"teams", teamsOf(13)}},
         {"teamResults 1/2", "teamResults 2/2"}},
        {"heavy fish before any catch", {{"heavyFish", fish}}, {"heavyFishTitle 1/1"}},
        {"the last day with winners, not the last day",
         {{"daysWithResults", {1, 2}},
          {"zoneWinners",
           {{{"day", 1}, {"winners", {{{"zone", "A"}, {"subZone", 1}, {"angler", "Jan"}}}}},
            {{"day", 2}, {"winners", Json::array()}}}}},
         {"boardZoneWinners 1/1"}},
        {"members and rows of the wrong type are left out",
         {{"daysWithResults", {1}}, {"teams", "many"}, {"anglers", {1, 2}}, {"heavyFish", 7}},
         {"teamResults 1/1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<BoardPage> pages = planBoard(documentWith(c.members), "en");
        EXPECT_EQ(titles(pages), c.titles);
    }
    // Day 2 lists no winners, so the page takes day 1, the last day that has some.
    const std::vector<BoardPage> winners = planBoard(documentWith(cases[5].members), "en");
    EXPECT_EQ(winners[0].titleValues["day"], 1);
    // Zone "A" and sub-zone 1 are joined into the cell "A1".
    EXPECT_EQ(winners[0].rows[0][0], "A1");
    EXPECT_EQ(winners[0].rows[0][4], "–");  // no fish member
}

// Row 0 keeps position 2.5 as written, leaves the name unescaped and cuts weight 2.24 to 1 decimal
// by weightDecimals. Row 1's non-numeric position and missing fish, weight and points become
// dashes, and a name that is not a string becomes empty.
TEST(Board, FormatsCellsLeniently) {
    const Json doc = documentWith(
        {{"daysWithResults", {1}},
         {"weightDecimals", 1},
         {"teams",
          {{{"position", 2.5}, {"name", "<Wes>"}, {"fish", 3}, {"weightKg", 2.24}, {"points", 7}},
           {{"position", "first"}, {"name", 12}}}},
         {"heavyFish", {{{"species", "Karp"}, {"angler", "Jan"}, {"weightKg", 4.25}}}}});
    const std::vector<BoardPage> pages = planBoard(doc, "en");
    // One page of teams and one of heavy fish.
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].rows[0], (std::vector<std::string>{"2.5", "<Wes>", "3", "2.2", "7"}));
    EXPECT_EQ(pages[0].rows[1], (std::vector<std::string>{"–", "", "–", "–", "–"}));
    EXPECT_EQ(pages[1].rows[0][0], "Carp");  // species in the board's language
    // In Afrikaans the species stays as entered.
    EXPECT_EQ(planBoard(doc, "af")[1].rows[0][0], "Karp");
}

TEST(Board, SecondsPerPageFromTheSetting) {
    // Empty, non-numeric or suffixed settings fall back to the default; 20 is kept; 1 and -5 rise
    // to the minimum; 100000 drops to the maximum; a number too long to read also falls back to
    // the default, not to the maximum.
    const std::vector<std::pair<std::string, int>> cases{
        {"", kBoardSecondsPerPage},    {"abc", kBoardSecondsPerPage},
        {"12s", kBoardSecondsPerPage}, {"20", 20},
        {"1", kBoardMinSeconds},       {"-5", kBoardMinSeconds},
        {"100000", kBoardMaxSeconds},  {"99999999999999", kBoardSecondsPerPage}};
    for (const auto& [setting, seconds] : cases) EXPECT_EQ(boardSeconds(setting), seconds) << setting;
}

}  // namespace
}  // namespace vb
