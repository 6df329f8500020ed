/*
 * Checks medal computation, region medal tables, team regions, region ordering, heaviest fish per
 * species and trophy statistics. medalCase builds a Competition and its Results directly, skipping
 * scoring, so each case chooses positions and totals outright. computeMedals takes rules,
 * competition and results and returns an optional MedalResult, which is empty when medals are off.
 * The trophy case runs real scoring through ScoringFixture under both placing schemes.
 */
#include "scoring/medals.h"

#include <gtest/gtest.h>

#include "scoring/results_json.h"
#include "scoring/scoring_engine.h"
#include "scoring/trophy_statistics.h"
#include "scoring_fixture.h"

namespace vb {
namespace {

using test::rulesWith;
using test::ScoringFixture;

// Anglers who all fished, with their individual positions and totals given directly.
struct Entrant {
    std::string id;
    std::string team;
    // nullopt leaves the angler without a category.
    std::optional<double> category;
    double position;
    double fish = 0;
    double weightKg = 0;
};

struct MedalCase {
    Competition competition;
    Results results;
};

// Every entrant is marked as having fished. A team is set only when one is given, and the result
// takes the angler's team.
MedalCase medalCase(const std::vector<Entrant>& entrants, const std::vector<Team>& teams = {}) {
    MedalCase c;
    c.competition.teams = teams;
    for (const Entrant& e : entrants) {
        Angler angler;
        angler.id = e.id;
        if (!e.team.empty()) angler.teamId = e.team;
        if (e.category) angler.category = *e.category;
        c.competition.anglers.push_back(angler);
        AnglerResult result;
        result.anglerId = e.id;
        result.teamId = angler.teamId;
        result.fished = true;
        result.position = e.position;
        result.totalFish = e.fish;
        result.totalWeightKg = e.weightKg;
        c.results.anglers.push_back(result);
    }
    return c;
}

std::vector<std::pair<std::string, Medal>> medallists(const CategoryMedals& category) {
    std::vector<std::pair<std::string, Medal>> out;
    for (const Medallist& m : category.medallists) out.emplace_back(m.result.anglerId, m.medal);
    return out;
}

// The built-in bank rules and medals.enabled false give no result; the default rules give one.
TEST(ComputeMedals, NoMedalResultWithoutEnabledMedals) {
    MedalCase c = medalCase({{"a", "", 1, 1}});
    EXPECT_FALSE(computeMedals(*builtInRuleSet("safbaf-bank"), c.competition, c.results));
    EXPECT_FALSE(computeMedals(rulesWith({{"medals.enabled", false}}), c.competition, c.results));
    EXPECT_TRUE(computeMedals(rulesWith({}), c.competition, c.results));
}

// Equal positions share a medal and use up the places behind them. With positions 4, 1, 1, 9, b
// and c take gold, silver is skipped and a takes bronze. With 1, 2, 2, 5, bronze is skipped and d
// gets nothing.
TEST(ComputeMedals, EqualAnglersShareAMedalAndTheNextIsSkipped) {
    using M = std::vector<std::pair<std::string, Medal>>;
    const Medal G = Medal::gold, S = Medal::silver, B = Medal::bronze;
    struct Case {
        std::vector<double> positions;  // individual positions of anglers a, b, c, d
        M medals;
    };
    const std::vector<Case> cases = {
        {{1}, {{"a", G}}},
        {{4, 1, 1, 9}, {{"b", G}, {"c", G}, {"a", B}}},
        {{1, 2, 2, 5}, {{"a", G}, {"b", S}, {"c", S}}},
        {{1, 1, 1, 1}, {{"a", G}, {"b", G}, {"c", G}, {"d", G}}},
        {{2.5, 1, 2.5, 7}, {{"b", G}, {"a", S}, {"c", S}}},  // averaged individual positions
        {{3, 1, 2}, {{"b", G}, {"c", S}, {"a", B}}},
    };
    for (const Case& k : cases) {
        std::vector<Entrant> entrants;
        for (std::size_t i = 0; i < k.positions.size(); ++i)
            entrants.push_back({std::string(1, static_cast<char>('a' + i)), "", 2.0, k.positions[i]});
        MedalCase c = medalCase(entrants);
        std::optional<MedalResult> medals = computeMedals(rulesWith({}), c.competition, c.results);
        // The default rules give five categories. Category 2 sits at index 1, and index 0 stays
        // empty in these cases.
        ASSERT_EQ(medals->categories.size(), 5u);
        EXPECT_EQ(medals->categories[1].category, "2");
        EXPECT_EQ(medals->categories[1].entrants, static_cast<int>(k.positions.size()));
        EXPECT_EQ(medallists(medals->categories[1]), k.medals) << ::testing::PrintToString(k.positions);
        EXPECT_EQ(medals->categories[0].entrants, 0);
        EXPECT_TRUE(medals->categories[0].medallists.empty());
    }
}

// By weight, a and b tie at 10 kg and b's 6 fish beat a's 4. By fish count, e's 20 fish do not
// count because e did not fish. c lands in uncategorised. d, in category 8, is neither
// uncategorised nor counted, so only a and b are entrants.
TEST(ComputeMedals, RankByTotalsAndWhoIsUncategorised) {
    // a and b tie on weight; fish decides. c has no category, d one outside the table, e did not fish.
    MedalCase c = medalCase({{"a", "", 1, 3, 4, 10.0},
                             {"b", "", 1, 1, 6, 10.0},
                             {"c", "", std::nullopt, 2, 9, 1.0},
                             {"d", "", 8, 4, 9, 1.0},
                             {"e", "", 1, 5, 20, 20.0}});
    c.results.anglers[4].fished = false;
    std::optional<MedalResult> byWeight =
        computeMedals(rulesWith({{"medals.rankBy", "totalWeight"}}), c.competition, c.results);
    EXPECT_EQ(medallists(byWeight->categories[0]),
              (std::vector<std::pair<std::string, Medal>>{{"b", Medal::gold}, {"a", Medal::silver}}));
    std::optional<MedalResult> byFish =
        computeMedals(rulesWith({{"medals.rankBy", "totalFish"}}), c.competition, c.results);
    EXPECT_EQ(medallists(byFish->categories[0])[0].first, "b");
    ASSERT_EQ(byFish->uncategorised.size(), 1u);
    EXPECT_EQ(byFish->uncategorised[0].anglerId, "c");
    int entrants = 0;
    for (const CategoryMedals& category : byFish->categories) entrants += category.entrants;
    EXPECT_EQ(entrants, 2);
}

TEST(ComputeMedals, RegionsCountMedalsThroughTeamsAndShareEqualRows) {
    // The third team field, when not blank, names the region after trimming. t4 has neither a name
    // nor a region.
    std::vector<Team> teams = {{"t1", "Gauteng A", "", {}},
                               {"t2", "Gauteng B", "", {}},
                               {"t3", "Noordwes", " eSwatini ", {}},
                               {"t4", "", "", {}},
                               {"t5", "Vrystaat", "", {}}};
    // Category 1: t1 gold, t3 silver, t2 bronze. Category 2: t3 gold, t1 silver, an angler
    // without a team bronze (counted nowhere).
    MedalCase c = medalCase({{"a1", "t1", 1, 1},
                             {"a2", "t3", 1, 2},
                             {"a3", "t2", 1, 3},
                             {"b1", "t3", 2, 4},
                             {"b2", "t1", 2, 5},
                             {"b3", "", 2, 6}},
                            teams);
    for (const char* lang : {"af", "en"}) {
        std::optional<MedalResult> medals = computeMedals(rulesWith({}), c.competition, c.results, lang);
        std::vector<std::string> order;
        // Each row is compared as serialised JSON, so its member order and values are checked
        // together.
        for (const RegionMedals& row : medals->regions) order.push_back(toJsonText(toJson(row)));
        // Gauteng (1 gold, 1 silver, 1 bronze) and eSwatini (1, 1, 0): Gauteng first. Then
        // the empty-named t4 adds no row and Vrystaat has nothing.
        EXPECT_EQ(order,
                  (std::vector<std::string>{
                      R"({"region":"Gauteng","gold":1,"silver":1,"bronze":1,"total":3,"position":1})",
                      R"({"region":"eSwatini","gold":1,"silver":1,"bronze":0,"total":2,"position":2})",
                      R"({"region":"Vrystaat","gold":0,"silver":0,"bronze":0,"total":0,"position":3})"}))
            << lang;
    }

    // Without the bronze Gauteng and eSwatini are level: both 1st, in alphabetical order
    // (e before G, whatever the case).
    c.results.anglers[2].fished = false;
    std::optional<MedalResult> level = computeMedals(rulesWith({}), c.competition, c.results);
    ASSERT_EQ(level->regions.size(), 3u);
    EXPECT_EQ(level->regions[0].region, "eSwatini");
    EXPECT_EQ(level->regions[1].region, "Gauteng");
    EXPECT_EQ(level->regions[0].position, 1);
    EXPECT_EQ(level->regions[1].position, 1);
    // Two regions share first place, so the next region is third, not second.
    EXPECT_EQ(level->regions[2].position, 3);
}

// A non-blank region wins, trimmed. Otherwise one trailing capital letter is removed from the
// name, along with surrounding whitespace including the no-break space. "AB", a lowercase "b" and
// a name that is only "A" stay as they are.
TEST(TeamRegion, FallsBackToTheNameWithoutTheTeamLetter) {
    const std::vector<std::pair<Team, std::string>> cases = {
        {{"", "Gauteng A", "", {}}, "Gauteng"},
        {{"", "  Gauteng \t B ", "", {}}, "Gauteng"},
        {{"", "Gauteng AB", "", {}}, "Gauteng AB"},
        {{"", "Gauteng b", "", {}}, "Gauteng b"},
        {{"", "A", "", {}}, "A"},
        {{"", "Gauteng A", "  Hoëveld ", {}}, "Hoëveld"},
        {{"", "Vrystaat\u00a0C", "   ", {}}, "Vrystaat"},
        {{"", "", "", {}}, ""},
    };
    for (const auto& [team, region] : cases) EXPECT_EQ(teamRegion(team), region) << team.name;
}

TEST(RegionOrder, ComparesByTheTableOrder) {
    // The fields after the name are gold, silver, bronze, total and position. The commented points
    // match 3 for gold, 2 for silver and 1 for bronze.
    RegionMedals manyBronze{"x", 0, 1, 5, 6, 1};  // 7 points
    RegionMedals oneGold{"y", 1, 1, 0, 2, 1};     // 5 points
    RegionMedals twoSilver{"z", 0, 3, 0, 3, 1};   // 6 points
    // A negative result ranks the first region ahead. Under goldFirst one gold beats any number of
    // silvers and bronzes, and with no gold the silver count decides: 3 beats 1.
    EXPECT_GT(regionOrder(MedalTableOrder::goldFirst)(manyBronze, oneGold), 0);
    EXPECT_LT(regionOrder(MedalTableOrder::goldFirst)(twoSilver, manyBronze), 0);
    // Under totalMedals, a total of 6 beats 2.
    EXPECT_LT(regionOrder(MedalTableOrder::totalMedals)(manyBronze, oneGold), 0);
    EXPECT_LT(regionOrder(MedalTableOrder::points)(twoSilver, oneGold), 0);
    EXPECT_GT(regionOrder(MedalTableOrder::points)(twoSilver, manyBronze), 0);
    EXPECT_EQ(regionOrder(MedalTableOrder::points)(oneGold, oneGold), 0);
}

// Species match after trimming (including no-break spaces) and case folding (including É). Among
// equal weights the earlier entry stays, so "3" beats "4". The output follows each species' first
// appearance.
TEST(HeaviestPerSpecies, KeepsTheHeaviestOfEachSpeciesInOrderOfFirstAppearance) {
    std::vector<HeavyFishEntry> entries = {{"1", "a", "Karp", 3.0, {}},        {"2", "", "Baber", 2.0, {}},
                                           {"3", "b", "karp  ", 4.5, {}},      {"4", "c", " KARP", 4.5, {}},
                                           {"5", "d", "Baber", 1.0, {}},       {"6", "e", "ÉLAND", 1.0, {}},
                                           {"7", "f", "\u00a0éland ", 2.0, {}}};
    std::vector<HeavyFishEntry> heaviest = heaviestPerSpecies(entries);
    std::vector<std::string> ids;
    for (const HeavyFishEntry& entry : heaviest) ids.push_back(entry.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"3", "2", "7"}));
    EXPECT_TRUE(heaviestPerSpecies({}).empty());
}

TEST(ComputeTrophyStatistics, ListsOnlyAnglersWhoFishedBestFirst) {
    ScoringFixture f(2);
    for (const char* id : {"a", "b", "c"}) f.angler(id);
    f.subZone(1, "A", {"a", "b"});
    f.subZone(2, "A", {"a", ""});
    f.caught(1, "a", 1, 3.0);
    f.caught(1, "b", 4, 1.0);
    f.caught(2, "a", 2, 2.0);
    // c's day-2 catch has no peg, so it is not counted: the totals are 1 + 4 + 2 = 7 fish and 3 +
    // 1 + 2 = 6 kg.
    f.caught(2, "c", 9, 9.0);              // c never has a peg
    f.day(2).anglerPenalties.set("b", 1);  // b has no peg on day 2: no day winner
    f.competition.heavyFish.push_back({"h", "a", "Karp", 2.5, {}});

    // Both placing schemes must give the same bags, counts and day winners.
    for (const char* scheme : {"descending", "ascending"}) {
        RuleSet rules = rulesWith({{"zonePlacing.scheme", scheme}});
        TrophyStatistics trophies =
            computeTrophyStatistics(rules, f.competition, computeResults(rules, f.competition));
        EXPECT_EQ(trophies.totalFish, 7);
        EXPECT_EQ(trophies.totalWeightKg, 6);
        ASSERT_EQ(trophies.heaviestBags.size(), 2u);
        // a's bag of 5 kg beats b's 1 kg. b's 4 fish beat a's 3.
        EXPECT_EQ(trophies.heaviestBags[0].anglerId, "a");
        EXPECT_EQ(trophies.mostFish[0].anglerId, "b");
        ASSERT_EQ(trophies.dayWinners.size(), 2u);
        // Day 1: b wins the sub-zone (4 fish, 50 points against 40).
        const std::vector<DayWinner>& day1 = trophies.dayWinners[0].winners;
        ASSERT_EQ(day1.size(), 2u);
        EXPECT_EQ(day1[0].anglerId, "b") << scheme;
        EXPECT_EQ(trophies.dayWinners[1].day, 2);
        ASSERT_EQ(trophies.dayWinners[1].winners.size(), 1u);
        EXPECT_EQ(trophies.dayWinners[1].winners[0].anglerId, "a");
        EXPECT_EQ(trophies.heaviestFish.size(), 1u);
    }

    RuleSet rules = rulesWith({});
    // The last argument limits each ranked list to one entry.
    TrophyStatistics top1 =
        computeTrophyStatistics(rules, f.competition, computeResults(rules, f.competition), 1);
    EXPECT_EQ(top1.heaviestBags.size(), 1u);
    // An angler without a team is written with a null teamId.
    EXPECT_EQ(toJsonText(trophiesToJson(top1)["dayWinners"][1]),
              R"({"day":2,"winners":[{"anglerId":"a","teamId":null,"points":2,"fish":2,"weightKg":2}]})");
}

}  // namespace
}  // namespace vb
