/*
 * Checks the scoring engine against hand-worked numbers and against itself. Small competitions are
 * built with ScoringFixture (teams, anglers, sub-zones of pegs, catches, penalties and bonuses)
 * and generated championships come from test::makeChampionship. The unit tests cover rankWithTies,
 * computeCatchPoints, anglerHandicap and placeSubZone. Tests of computeResults cover day, team and
 * individual results and the JSON form. The property tests take a fresh computeResults as the
 * reference and require recomputeResults, whether whole or after one ScoreChange, to match it
 * exactly, even when it writes into results left from another championship.
 */
#include "scoring/scoring_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <set>

#include "scoring/results_json.h"
#include "scoring_fixture.h"
#include "support/championship.h"

namespace vb {
namespace {

using test::rulesWith;
using test::ScoringFixture;

// Collects each slot's position in slot order, keeping std::nullopt for slots that were not
// placed, so a whole sub-zone can be compared in one expectation.
std::vector<std::optional<double>> positionsOf(const std::vector<SlotResult>& slots) {
    std::vector<std::optional<double>> out;
    for (const SlotResult& slot : slots) out.push_back(slot.position);
    return out;
}

// Collects each slot's zone points in slot order, for comparing a sub-zone against a row of
// expected points.
std::vector<double> zonePointsOf(const std::vector<SlotResult>& slots) {
    std::vector<double> out;
    for (const SlotResult& slot : slots) out.push_back(slot.zonePoints);
    return out;
}

// The id must be present in results, because the find_if result is dereferenced without a check.
// With duplicate ids the first match is returned.
const AnglerResult& anglerResult(const Results& results, const std::string& id) {
    return *std::find_if(results.anglers.begin(), results.anglers.end(),
                         [&](const AnglerResult& a) { return a.anglerId == id; });
}

// Same lookup as anglerResult, but over team results. The id must be present and the first match
// wins.
const TeamResult& teamResult(const Results& results, const std::string& id) {
    return *std::find_if(results.teams.begin(), results.teams.end(),
                         [&](const TeamResult& t) { return t.teamId == id; });
}

TEST(RankWithTies, EqualItemsShareTheFirstPositionOrTheMeanOfTheRun) {
    struct Case {
        std::vector<double> values;  // higher first
        EqualPositions equal;
        std::vector<double> positions;
    };
    // Worked numbers: the two 7s in {9,7,7,3} cover places 2 and 3, so under shared both take 2
    // and under averaged both take (2+3)/2 = 2.5. Three equal 5s average (1+2+3)/3 = 2. Place 4 is
    // still skipped to after a shared run.
    const std::vector<Case> cases = {
        {{9, 7, 7, 3}, EqualPositions::shared, {1, 2, 2, 4}},
        {{9, 7, 7, 3}, EqualPositions::averaged, {1, 2.5, 2.5, 4}},
        {{3, 7, 9, 7}, EqualPositions::shared, {4, 2, 1, 2}},  // answered in input order
        {{5, 5, 5}, EqualPositions::averaged, {2, 2, 2}},
        {{}, EqualPositions::shared, {}},
    };
    // higherFirst makes larger values rank first. Positions come back aligned with the input, not
    // sorted.
    for (const Case& c : cases) EXPECT_EQ(rankWithTies(c.values, higherFirst, c.equal), c.positions);
}

TEST(CatchPoints, FollowTheCatchMode) {
    struct Case {
        const char* mode;
        double points;
    };
    for (const Case& c :
         std::vector<Case>{{"fishAndWeight", 3 * 10 + 2.5 * 4}, {"weightOnly", 2.5 * 4}, {"fishOnly", 30}}) {
        RuleSet rules = rulesWith({{"catch.mode", c.mode}, {"catch.pointsPerKg", 4}});
        EXPECT_EQ(computeCatchPoints(rules, 3, 2.5), c.points) << c.mode;
    }
}

// Handicaps are fractions added together: helper rating 3 gives −0.09 and category 2 adds its
// table share of −0.02. A null angler, or one with nothing set, gives 0.
TEST(AnglerHandicap, AddsTheHelperRatingAndCategoryShares) {
    // Only the category table is replaced here. The −0.09 for helper rating 3 comes from the rest
    // of the rule set built by rulesWith.
    RuleSet rules = rulesWith({{"handicaps.category", {{"1", 0}, {"2", -0.02}}}});
    Angler angler;
    EXPECT_EQ(anglerHandicap(rules, nullptr), 0);
    EXPECT_EQ(anglerHandicap(rules, &angler), 0);
    angler.helperRating = 3;
    EXPECT_EQ(anglerHandicap(rules, &angler), -0.09);
    angler.category = 2.0;
    EXPECT_EQ(anglerHandicap(rules, &angler), -0.09 + -0.02);
    angler.helperRating = 7;  // no such key
    EXPECT_EQ(anglerHandicap(rules, &angler), -0.02);
}

// Zone A of 13 anglers under the disabled anglers' rules: sub-zone 2 holds A8–A13 and a
// filler repeating A7.
ScoringFixture workedExampleZone() {
    // Pegs are named A1…A13 across both sub-zones of zone A. The first sub-zone holds A1–A7 and
    // the second holds A8–A11, an empty A12, A13 and a filler.
    ScoringFixture f;
    f.team("T");
    for (int p = 1; p <= 13; ++p) f.angler("a" + std::to_string(p), "T");
    // Index 7 is a8, because a1…a13 were added in order. That puts the −9 % handicap on a peg of
    // the second sub-zone, while the filler copies a7's catch without one.
    f.competition.anglers[7].helperRating = 3;
    f.subZone(1, "A", {"a1", "a2", "a3", "a4", "a5", "a6", "a7"});
    // The empty string makes an empty peg. "<A7" makes a filler slot that repeats peg A7's catch.
    f.subZone(1, "A", {"a8", "a9", "a10", "a11", "", "a13", "<A7"});
    // Catch points with 10 per fish and 10 per kg: a7 gets 50 + 20 = 70, a8 gets 72 before its
    // handicap, a9 and a10 get 66 each, and a13 gets 14.
    f.caught(1, "a7", 5, 2.0);
    f.caught(1, "a8", 4, 3.2);
    f.caught(1, "a9", 3, 3.6);
    f.caught(1, "a10", 3, 3.6);
    f.caught(1, "a13", 1, 0.4);
    return f;
}

TEST(PlaceSubZone, WorkedExampleUnderEachPlacingRule) {
    ScoringFixture f = workedExampleZone();
    struct Case {
        const char* scheme;
        const char* equal;
        const char* blank;
        std::vector<double> zonePoints;  // A8, A9, A10, A11, A12 (empty), A13, filler
    };
    // Placing order is filler 70, a9 and a10 at 66, a8 at 65.52 after its handicap, then a13 at
    // 14. Under descending a place p of N = 7 pegs earns 8 − p, so place 2 earns 6 and place 4
    // earns 4. Under ascending the points equal the place. A blank placed last earns 1 under
    // descending and 7 under ascending.
    const std::vector<Case> cases = {
        {"descending", "shared", "zero", {4, 6, 6, 0, 0, 3, 7}},
        {"descending", "averaged", "zero", {4, 5.5, 5.5, 0, 0, 3, 7}},
        {"descending", "shared", "lastPlace", {4, 6, 6, 1, 1, 3, 7}},
        {"ascending", "shared", "zero", {4, 2, 2, 0, 0, 5, 1}},
        {"ascending", "averaged", "lastPlace", {4, 2.5, 2.5, 7, 7, 5, 1}},
    };
    for (const Case& c : cases) {
        RuleView rules = viewRules(rulesWith({{"zonePlacing.scheme", c.scheme},
                                              {"zonePlacing.equalPositions", c.equal},
                                              {"zonePlacing.blankCatch", c.blank}}));
        std::vector<SlotResult> slots =
            placeSubZone(rules, f.day(1), f.day(1).subZones[1], anglersById(f.competition));
        EXPECT_EQ(zonePointsOf(slots), c.zonePoints) << c.scheme << " " << c.equal << " " << c.blank;
    }

    // With no rules set, the positions match every row above: filler first, a9 and a10 share
    // second, a8 fourth, a13 fifth. The empty peg and blank a11 are not placed.
    std::vector<SlotResult> slots =
        placeSubZone(viewRules(rulesWith({})), f.day(1), f.day(1).subZones[1], anglersById(f.competition));
    using P = std::optional<double>;
    EXPECT_EQ(positionsOf(slots), (std::vector<P>{4, 2, 2, std::nullopt, std::nullopt, 5, 1}));
    EXPECT_EQ(slots[0].catchPoints, 72);
    EXPECT_EQ(slots[0].handicap, -0.09);
    // The adjusted points are catch points plus catch points times the handicap: 72 − 6.48 =
    // 65.52.
    EXPECT_EQ(slots[0].adjustedCatchPoints, 72 + 72 * -0.09);
    EXPECT_EQ(slots[6].kind, SlotKind::filler);
    // The filler carries the repeated peg's 70 catch points but no angler or team, so it counts
    // toward the sub-zone and toward no team.
    EXPECT_EQ(slots[6].catchPoints, 70);
    EXPECT_EQ(slots[6].anglerId, std::nullopt);
    EXPECT_EQ(slots[6].teamId, std::nullopt);
    EXPECT_EQ(slots[4].kind, SlotKind::empty);
    EXPECT_EQ(slots[1].teamId, "T");
}

TEST(PlaceSubZone, EdgeCases) {
    RuleView rules = viewRules(rulesWith({}));
    ScoringFixture f;
    f.angler("helped").helperRating = 4;  // −15 %
    for (const char* id : {"x1", "x2", "x3", "x4", "x5", "b1", "b2"}) f.angler(id);
    f.subZone(1, "A", {"helped"});
    // B1, the first peg of zone B, is empty, so the filler "<B1" in the next sub-zone has nothing
    // to repeat.
    f.subZone(1, "B", {"", "x1"});
    f.subZone(1, "B", {"b1", "<B1"});  // the filler repeats an empty peg
    f.subZone(1, "C", {"b1", "b2", ""});
    // "<A1" repeats the peg of "helped", the only angler in zone A.
    f.subZone(1, "D", {"x1", "x2", "x3", "x4", "x5", "", "<A1"});
    f.caught(1, "helped", 2, 1.0);  // 30 points, 25.5 after the handicap
    // x1 and x2 match helped's 30 points. x3 scores 10 + 5 = 15. x4 scores 10 with no weight. x5
    // has no catch and is a blank.
    f.caught(1, "x1", 2, 1.0);
    f.caught(1, "x2", 2, 1.0);
    f.caught(1, "x3", 1, 0.5);
    f.caught(1, "x4", 1, 0);  // fish without weight
    AnglersById anglers = anglersById(f.competition);
    using P = std::optional<double>;
    const P none;

    // b1 has no catch and the filler repeats an empty peg, so neither slot is placed.
    std::vector<SlotResult> fillerOfEmpty = placeSubZone(rules, f.day(1), f.day(1).subZones[2], anglers);
    EXPECT_EQ(positionsOf(fillerOfEmpty), (std::vector<P>{none, none}));

    for (const char* blank : {"zero", "lastPlace"}) {
        std::vector<SlotResult> allBlank =
            placeSubZone(viewRules(rulesWith({{"zonePlacing.blankCatch", blank}})), f.day(1),
                         f.day(1).subZones[3], anglers);
        EXPECT_EQ(positionsOf(allBlank), (std::vector<P>{none, none, none}));
        // In three pegs a blank scored as last place earns 3 + 1 − 3 = 1 under descending. Under
        // the zero rule it earns 0.
        EXPECT_EQ(zonePointsOf(allBlank), std::vector<double>(3, std::string(blank) == "zero" ? 0 : 1));
    }

    // Three equal on every tie-breaker at the top of seven pegs share place 1 and 7 points,
    // the next is 4th with 4; the filler repeats "helped" without the handicap (30 points).
    // The empty peg counts in N.
    std::vector<SlotResult> top = placeSubZone(rules, f.day(1), f.day(1).subZones[4], anglers);
    EXPECT_EQ(positionsOf(top), (std::vector<P>{1, 1, 4, 5, none, none, 1}));
    EXPECT_EQ(zonePointsOf(top), (std::vector<double>{7, 7, 4, 3, 0, 0, 7}));

    // With the handicap kept the filler competes with the adjusted 25.5.
    std::vector<SlotResult> kept =
        placeSubZone(viewRules(rulesWith({{"structure.fillerKeepsHandicap", true}})), f.day(1),
                     f.day(1).subZones[4], anglers);
    EXPECT_EQ(kept[6].adjustedCatchPoints, 25.5);
    // The 25.5 falls below x1 and x2 (30) and above x3 (15), so the filler moves to place 3 and x3
    // and x4 keep places 4 and 5.
    EXPECT_EQ(positionsOf(kept), (std::vector<P>{1, 1, 4, 5, none, none, 3}));

    // Under weightOnly, fish without weight score nothing but are no blank: placed last.
    std::vector<SlotResult> weightOnly = placeSubZone(viewRules(rulesWith({{"catch.mode", "weightOnly"}})),
                                                      f.day(1), f.day(1).subZones[4], anglers);
    EXPECT_EQ(weightOnly[3].catchPoints, 0);
    // x3's 0.5 kg gives 5 points, still above x4's 0. x1, x2 and the filler stay tied with 1 kg
    // each.
    EXPECT_EQ(positionsOf(weightOnly), (std::vector<P>{1, 1, 4, 5, none, none, 1}));

    // Placed by fish count alone, nothing else is looked at.
    std::vector<SlotResult> byFish =
        placeSubZone(viewRules(rulesWith({{"zonePlacing.tieBreakers", {"fishCount"}}})), f.day(1),
                     f.day(1).subZones[4], anglers);
    // x3 and x4 each caught one fish, so they share place 4 even though their catch points differ
    // (15 against 10).
    EXPECT_EQ(positionsOf(byFish), (std::vector<P>{1, 1, 4, 4, none, none, 1}));
}

// With a 2-point penalty on both anglers, descending subtracts it and ascending adds it. Without
// the floor, the absent angler's 0 − 2 stays at −2. Under ascending, the absent angler's 0 + 2 = 2
// and the drawn angler's 6 + 2 = 8.
TEST(ComputeResults, DayPointsAfterPenaltiesWithAndWithoutTheFloor) {
    struct Case {
        const char* scheme;
        bool floor;
        double drawn, notDrawn;  // day points of a drawn angler with 6 zone points and of one not drawn
    };
    const std::vector<Case> cases = {
        {"descending", true, 4, 0}, {"descending", false, 4, -2}, {"ascending", true, 8, 2}};
    for (const Case& c : cases) {
        const bool descending = std::string(c.scheme) == "descending";
        ScoringFixture f;
        f.angler("drawn");
        f.angler("absent");
        // Six zone points: the winner of six pegs, or under ascending a blank placed last.
        f.subZone(1, "A", {"drawn", "", "", "", "", ""});
        // Under ascending the drawn angler stays blank and, with blank as last place in six pegs,
        // also takes place 6 and so 6 zone points.
        if (descending) f.caught(1, "drawn", 1, 1);
        f.caught(1, "absent", 4, 4);  // no peg that day: counts for nothing
        f.day(1).anglerPenalties.set("drawn", 2);
        f.day(1).anglerPenalties.set("absent", 2);
        RuleSet rules = rulesWith({{"zonePlacing.scheme", c.scheme},
                                   {"zonePlacing.blankCatch", "lastPlace"},
                                   {"individual.penaltyFloorZero", c.floor}});
        Results results = computeResults(rules, f.competition);
        const AnglerDayResult& drawn = anglerResult(results, "drawn").days[0];
        const AnglerDayResult& absent = anglerResult(results, "absent").days[0];
        EXPECT_EQ(drawn.zonePoints, 6);
        EXPECT_EQ(drawn.points, c.drawn) << c.scheme << c.floor;
        EXPECT_EQ(absent.points, c.notDrawn) << c.scheme << c.floor;
        EXPECT_EQ(absent.penalty, 2);
        EXPECT_EQ(absent.peg, std::nullopt);
        EXPECT_EQ(absent.fish, 0);
        EXPECT_EQ(absent.weightKg, 0);
    }
}

// One angler of team "X" alone in sub-zones of the given sizes: under `descending` the
// angler takes as many zone points as the sub-zone has pegs; a size given negative is a
// blank catch in a sub-zone of that many pegs.
ScoringFixture soloTeam(const std::vector<int>& sizes, int teamCount) {
    ScoringFixture f;
    // Team X is always first in the team list. The others are only there to be ranked and to fix
    // the team count.
    for (int t = 1; t <= teamCount; ++t) f.team(t == 1 ? "X" : "T" + std::to_string(t));
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        std::string id = "x" + std::to_string(i);
        f.angler(id, "X");
        // std::abs lets a negative size set the peg count while its sign marks the angler as
        // blank.
        std::vector<std::string> slots(static_cast<std::size_t>(std::abs(sizes[i])), "");
        slots[0] = id;
        f.subZone(1, std::string(1, static_cast<char>('A' + i)), slots);
        if (sizes[i] > 0) f.caught(1, id, 1, 1);
    }
    f.day(1).teamBonus.set("X", true);
    f.day(1).teamPenalties.set("X", 2);
    return f;
}

TEST(ComputeResults, TeamPointsCountTheBestAddTheBonusAndTakeThePenalty) {
    // Zone points 7, 6, 6, 4, 3 and 0; the best four make 23; 23 + 10 − 2 = 31.
    ScoringFixture descending = soloTeam({7, 6, 6, 4, 3, -1}, 10);
    // The blank in a one-peg sub-zone earns 0 because blanks score zero unless lastPlace is set.
    // The bonus of 10 matches the ten teams, as the bonus of 3 with three teams does below,
    // whenever no fixed bonus points are set.
    Results results = computeResults(rulesWith({{"team.countBest", 4}}), descending.competition);
    const TeamDayResult& day = teamResult(results, "X").days[0];
    EXPECT_EQ(day.zonePoints, 23);
    EXPECT_EQ(day.bonus, 10);
    EXPECT_EQ(day.penalty, 2);
    EXPECT_EQ(day.points, 31);
    EXPECT_EQ(day.fish, 5);  // all slots, not only the counted ones
    // Other teams: no slots, no bonus, still ranked.
    EXPECT_EQ(teamResult(results, "T2").days[0].points, 0);
    // X takes place 1 with 31. The nine teams with 0 cover places 2 to 10 and average (2+10)/2 =
    // 6.
    EXPECT_EQ(teamResult(results, "T2").days[0].position, 6);  // nine equal after X, day positions averaged

    // Ascending with blank = last place: 1 (winner), 2, 2, 4, 5, 7; the lowest four make 9; 9 − 10 + 2 = 1.
    ScoringFixture ascending = soloTeam({1, -2, -2, -4, -5, -7}, 10);
    results = computeResults(rulesWith({{"team.countBest", 4},
                                        {"zonePlacing.scheme", "ascending"},
                                        {"zonePlacing.blankCatch", "lastPlace"}}),
                             ascending.competition);
    EXPECT_EQ(teamResult(results, "X").days[0].zonePoints, 9);
    // Under ascending the bonus is subtracted and the penalty added: 9 − 10 + 2 = 1.
    EXPECT_EQ(teamResult(results, "X").days[0].points, 1);

    // countBest above the number of slots counts them all; a fixed bonus is taken as it is.
    results = computeResults(rulesWith({{"team.countBest", 40}, {"team.bonus.points", 2.5}}),
                             descending.competition);
    // All six slots count: 7 + 6 + 6 + 4 + 3 + 0 = 26.
    EXPECT_EQ(teamResult(results, "X").days[0].zonePoints, 26);
    EXPECT_EQ(teamResult(results, "X").days[0].points, 26 + 2.5 - 2);
}

TEST(ComputeResults, TeamsWithoutSlotsAndEqualTeams) {
    // The constructor argument gives two days. a1 and a2 catch alike on day 1, and day 2 has no
    // pegs at all.
    ScoringFixture f(2);
    for (const char* id : {"T1", "T2", "T3"}) f.team(id);
    f.angler("a1", "T1");
    f.angler("a2", "T2");
    f.subZone(1, "A", {"a1", "a2"});
    f.caught(1, "a1", 2, 1.5);
    f.caught(1, "a2", 2, 1.5);
    f.day(2).teamBonus.set("T3", true);  // bonus and penalty on a day without any pegs
    f.day(2).teamPenalties.set("T1", 1);

    for (const char* equal : {"shared", "averaged"}) {
        Results results = computeResults(rulesWith({{"team.dayEqualPositions", equal}}), f.competition);
        double first = std::string(equal) == "shared" ? 1 : 1.5;
        // a1 and a2 tie at place 1 of two pegs and each earn 2 zone points, so T1 and T2 tie for
        // the day. Shared gives both 1 and averaged gives (1+2)/2 = 1.5.
        EXPECT_EQ(teamResult(results, "T1").days[0].position, first);
        EXPECT_EQ(teamResult(results, "T2").days[0].position, first);
        EXPECT_EQ(teamResult(results, "T3").days[0].position, 3);
        // T3 has no slots, yet its day-2 bonus still counts, and with three teams it is worth 3.
        EXPECT_EQ(teamResult(results, "T3").days[1].points, 3);
        EXPECT_EQ(teamResult(results, "T1").days[1].points, -1);
        // Overall: T3 has 3, T2 2, T1 2 − 1 = 1.
        EXPECT_EQ(teamResult(results, "T3").position, 1);
        EXPECT_EQ(teamResult(results, "T1").position, 3);
    }
}

TEST(ComputeResults, IndividualRanking) {
    ScoringFixture f;
    // Affiliation numbers are the last tie-breaker used here. The larger number, 40 for "tied",
    // ranks ahead of 5.
    f.angler("winner").affiliationNo = 5;
    f.angler("second").affiliationNo = 900;
    f.angler("tied").affiliationNo = 40;
    f.angler("absent");
    f.subZone(1, "A", {"winner", "second"});
    f.subZone(1, "B", {"tied", ""});
    f.caught(1, "winner", 3, 2);
    f.caught(1, "second", 1, 1);
    f.caught(1, "tied", 3, 2);
    // The absent angler has a catch but no peg, so it adds nothing and is reported as not fished
    // with zero fish.
    f.caught(1, "absent", 9, 9);

    // winner and tied both win their sub-zones with equal fish and weight: the higher
    // affiliation number decides. Under ascending "absent" has 0 points, which would be best,
    // but whoever fished ranks ahead.
    for (const char* scheme : {"descending", "ascending"}) {
        Results results = computeResults(rulesWith({{"zonePlacing.scheme", scheme}}), f.competition);
        EXPECT_EQ(anglerResult(results, "tied").position, 1) << scheme;
        EXPECT_EQ(anglerResult(results, "winner").position, 2) << scheme;
        EXPECT_EQ(anglerResult(results, "second").position, 3) << scheme;
        EXPECT_EQ(anglerResult(results, "absent").position, 4) << scheme;
        EXPECT_FALSE(anglerResult(results, "absent").fished);
        EXPECT_EQ(anglerResult(results, "absent").totalFish, 0);
    }
    // With no individual tie-breakers, winner and tied stay equal and share place 1.
    Results untied = computeResults(rulesWith({{"individual.tieBreakers", Json::array()}}), f.competition);
    EXPECT_EQ(anglerResult(untied, "winner").position, 1);
    EXPECT_EQ(anglerResult(untied, "tied").position, 1);
}

TEST(ComputeResults, AnAnglersPointsGoToTheTeamOnRecordAtScoringTime) {
    ScoringFixture f(2);
    f.team("T1");
    f.team("T2");
    f.angler("a", "T1");
    f.angler("b", "T2");
    for (int d = 1; d <= 2; ++d) {
        f.subZone(d, "A", {"a", "b"});
        // Only a catches, winning a two-peg sub-zone each day for 2 + 2 = 4 points. b's blanks
        // earn 0.
        f.caught(d, "a", 2, 2);
    }
    Results before = computeResults(rulesWith({}), f.competition);
    EXPECT_EQ(teamResult(before, "T1").totalPoints, 4);
    // Moving a to T2 after the event shifts all four points. Team membership is read when scoring,
    // not kept from the draw.
    f.competition.anglers[0].teamId = "T2";
    Results after = computeResults(rulesWith({}), f.competition);
    EXPECT_EQ(teamResult(after, "T1").totalPoints, 0);
    EXPECT_EQ(teamResult(after, "T2").totalPoints, 4);
    // results.slots is keyed by day number. Index 0 is a's slot, which now carries the new team
    // id.
    EXPECT_EQ(after.slots.at(1)[0].teamId, "T2");
}

TEST(ComputeResults, ResultsJsonUsesTheMemberNamesAndJavaScriptNumbers) {
    ScoringFixture f = workedExampleZone();
    Json json = resultsToJson(computeResults(rulesWith({}), f.competition));
    // Day keys become strings in JSON. Index 7 is the first slot of the second sub-zone (after the
    // seven of the first), peg A8.
    const Json& slot = json["slots"]["1"][7];
    std::vector<std::string> members;
    for (const auto& [key, value] : slot.items()) members.push_back(key);
    EXPECT_EQ(members, (std::vector<std::string>{"zone", "subZone", "peg", "kind", "anglerId", "teamId",
                                                 "fish", "weightKg", "catchPoints", "handicap",
                                                 "adjustedCatchPoints", "position", "zonePoints"}));
    EXPECT_EQ(toJsonText(slot), R"({"zone":"A","subZone":2,"peg":"A8","kind":"angler","anglerId":"a8",)"
                                R"("teamId":"T","fish":4,"weightKg":3.2,"catchPoints":72,"handicap":-0.09,)"
                                R"("adjustedCatchPoints":65.52,"position":4,"zonePoints":4})");
    // Index 11 is the empty peg A12, whose position is written as null.
    EXPECT_TRUE(json["slots"]["1"][11]["position"].is_null());
    EXPECT_EQ(toJsonText(json["anglers"][0]["days"][0]),
              R"({"day":1,"peg":"A1","fish":0,"weightKg":0,"zonePoints":0,"penalty":0,"points":0})");
    // Team T's fish and weight add a7, a8, a9, a10 and a13 (5 + 4 + 3 + 3 + 1 = 16 fish, 12.8 kg)
    // and leave out the filler. Its zone points are 7 + 4 + 6 + 6 + 3 = 26.
    EXPECT_EQ(
        toJsonText(json["teams"][0]["days"][0]),
        R"({"day":1,"fish":16,"weightKg":12.8,"zonePoints":26,"bonus":0,"penalty":0,"points":26,"position":1})");
}

// Over generated championships: a sub-zone without ties and blanks hands out 1 … N under
// `descending`, so its zone points sum to N(N+1)/2; and every angler is placed.
TEST(ScoringProperties, ZonePointsOfCleanSubZonesSumToTheTriangleNumber) {
    int clean = 0;
    for (std::uint64_t seed = 1; seed <= 12; ++seed) {
        // The team count grows with the seed from 8 to 41, so sub-zones of many sizes are checked.
        CompetitionRecord record = test::makeChampionship({static_cast<int>(5 + seed * 3), seed, true, true});
        Results results = computeResults(record.rules, record.competition);
        for (const auto& [day, slots] : results.slots) {
            // A sub-zone is a run of consecutive slots that share both zone and sub-zone number.
            // The loop advances begin to the end of each run.
            for (std::size_t begin = 0; begin < slots.size();) {
                std::size_t end = begin;
                while (end < slots.size() && slots[end].zone == slots[begin].zone &&
                       slots[end].subZone == slots[begin].subZone)
                    ++end;
                std::set<double> positions;
                double sum = 0;
                for (std::size_t i = begin; i < end; ++i) {
                    if (slots[i].position) positions.insert(*slots[i].position);
                    sum += slots[i].zonePoints;
                }
                double n = static_cast<double>(end - begin);
                // A sub-zone counts as clean only when every slot has a distinct position, which
                // rules out ties, blanks, empty pegs and unplaced slots. Seven pegs then sum to
                // 7·8/2 = 28.
                if (positions.size() == end - begin) {
                    ++clean;
                    EXPECT_EQ(sum, n * (n + 1) / 2) << "day " << day << " " << slots[begin].peg;
                }
                begin = end;
            }
        }
        std::set<double> teamPositions;
        for (const TeamResult& team : results.teams) teamPositions.insert(team.position);
        // The best team position must be 1, so team ranking always starts at first place.
        EXPECT_EQ(*teamPositions.begin(), 1);
    }
    // Requiring more than 100 clean sub-zones keeps the sum check from passing because no sub-zone
    // qualified.
    EXPECT_GT(clean, 100);
}

// The page computes every change into the results it shows: over a run of different
// championships (sizes, days, catches entered or not) each outcome equals a fresh computation.
TEST(ScoringProperties, RecomputingIntoEarlierResultsEqualsAFreshComputation) {
    const std::vector<test::ChampionshipOptions> runs = {
        {12, 1, true, true}, {30, 2, true, false}, {4, 3, true, true}, {12, 4, false, false}, {12, 5, true, true}};
    // A single Results object is reused across championships of different sizes, so each recompute
    // must overwrite or drop everything left from the one before.
    Results shown;
    for (const test::ChampionshipOptions& options : runs) {
        CompetitionRecord record = test::makeChampionship(options);
        // Dropping a day leaves shown holding one day more than the competition has.
        if (options.seed == 5) record.competition.days.pop_back();  // a day fewer than before
        const RuleView rules = viewRules(record.rules);
        recomputeResults(rules, record.competition, shown);
        EXPECT_EQ(shown, computeResults(rules, record.competition)) << options.teams << " teams";
    }
}

// Who can be scored on one day of a generated championship.
struct DayPeople {
    std::vector<std::string> drawn;                               // angler slots
    std::vector<std::string> repeated;                            // drawn at a peg a filler repeats
    std::vector<std::pair<std::string, std::string>> neighbours;  // next to each other in a sub-zone
    std::vector<std::string> notDrawn;                            // anglers of the competition
};

// Gathers per day who can be picked for a random change. Neighbours are consecutive angler slots
// in one sub-zone, skipping any empty or filler pegs between them. Repeated lists anglers sitting
// at a peg some filler copies; filler sources that are empty pegs or other fillers are not in
// atPeg and are skipped.
DayPeople peopleOf(const Competition& competition, const CompetitionDay& day) {
    DayPeople people;
    std::set<std::string> sources;
    std::map<std::string, std::string> atPeg;
    for (const SubZone& subZone : day.subZones) {
        // Reset for each sub-zone, so neighbour pairs never span two sub-zones.
        const Slot* previous = nullptr;
        for (const Slot& slot : subZone.slots) {
            if (slot.kind == SlotKind::filler) sources.insert(slot.sourcePeg);
            if (slot.kind != SlotKind::angler) continue;
            people.drawn.push_back(slot.anglerId);
            atPeg[slot.peg] = slot.anglerId;
            if (previous) people.neighbours.emplace_back(previous->anglerId, slot.anglerId);
            previous = &slot;
        }
    }
    for (const std::string& peg : sources)
        if (atPeg.contains(peg)) people.repeated.push_back(atPeg[peg]);
    for (const Angler& angler : competition.anglers)
        if (std::find(people.drawn.begin(), people.drawn.end(), angler.id) == people.drawn.end())
            people.notDrawn.push_back(angler.id);
    return people;
}

// A score card is typed one score at a time, and after each the results are recomputed from
// what changed: catches per group column (blank ones, ties with a neighbour, on pegs that
// fillers repeat, of anglers not drawn), penalties, team penalties and bonuses, under rules
// that take every placing branch. Each outcome equals a fresh computation.
TEST(ScoringProperties, RecomputingAfterOneScoreEqualsAFreshComputation) {
    struct Run {
        test::ChampionshipOptions options;
        Json rules;  // path → value
    };
    const std::vector<Run> runs = {
        {{21, 11, true, true}, Json::object()},
        {{9, 12, true, false},
         {{"zonePlacing.equalPositions", "averaged"},
          {"zonePlacing.blankCatch", "lastPlace"},
          {"structure.fillerKeepsHandicap", true},
          {"team.countBest", 4}}},
        {{14, 13, true, true},
         {{"zonePlacing.scheme", "ascending"},
          {"zonePlacing.blankCatch", "lastPlace"},
          {"individual.penaltyFloorZero", true},
          {"team.dayEqualPositions", "averaged"},
          {"team.bonus.points", 3}}},
        {{6, 14, false, true}, {{"catch.mode", "weightOnly"}, {"zonePlacing.tieBreakers", {"fishCount"}}}},
    };
    int repeatedPegChanges = 0;
    for (const Run& run : runs) {
        CompetitionRecord record = test::makeChampionship(run.options);
        for (const auto& [path, value] : run.rules.items()) record.rules.set(path, value);
        const RuleView rules = viewRules(record.rules);
        Competition& competition = record.competition;
        std::vector<DayPeople> people;
        for (const CompetitionDay& day : competition.days) people.push_back(peopleOf(competition, day));

        // Seeding from the championship seed makes each run's sequence of changes reproducible.
        std::mt19937 random(static_cast<unsigned>(run.options.seed));
        // pick draws uniformly from a list and needs it non-empty. That is why the notDrawn cases
        // check for emptiness first.
        auto pick = [&](const auto& items) -> const auto& {
            return items[std::uniform_int_distribution<std::size_t>(0, items.size() - 1)(random)];
        };
        auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
        // One time in four, or when below(7) yields 0, there are no fish. Half of those have 0 kg
        // and the rest have a weight under 1 kg. Otherwise weight is 0.4 kg per fish plus up to
        // 0.999 kg, so 3 fish and a draw of 250 give 1.45 kg.
        auto groupCatch = [&]() -> GroupCatchChange {
            const int fish = below(4) == 0 ? 0 : below(7);
            return {fish, fish == 0 && below(2) ? 0.0 : fish * 0.4 + below(1000) / 1000.0};
        };

        // shown starts as a full computation and is then only updated through recomputeResults
        // after each change.
        Results shown = computeResults(rules, competition);
        for (int step = 0; step < 160; ++step) {
            const std::size_t k = static_cast<std::size_t>(below(static_cast<int>(competition.days.size())));
            CompetitionDay& day = competition.days[k];
            const DayPeople& who = people[k];
            // The change names the day by its number and lists whose catches changed. It stays
            // empty for penalties, bonuses and team penalties.
            ScoreChange change{day.day, {}};
            std::string what;
            switch (below(8)) {
                case 0:
                case 1:
                case 2: {  // one column of a card, now and then of a peg a filler repeats
                    const bool repeated = !who.repeated.empty() && below(3) == 0;
                    const std::string id = repeated ? pick(who.repeated) : pick(who.drawn);
                    repeatedPegChanges += repeated;
                    const char* group = below(2) ? "yellowfish" : "other";
                    // The new entry is built from the angler's current entry, found by id or null
                    // when none exists, with one group column replaced.
                    day.catches.set(id, updateGroupCatch(rules, day.catches.find(id), group, groupCatch()));
                    change.catchesOf = {id};
                    what = std::string("catch ") + group;
                    break;
                }
                case 3: {  // a tie with the neighbour, or both typed anew at once
                    // Needs at least one neighbour pair that day.
                    const auto& [a, b] = pick(who.neighbours);
                    if (below(2)) {
                        const CatchEntry* other = day.catches.find(b);
                        // Copying the neighbour's entry, or an empty one when it has none, gives a
                        // equal catch to b and so a tie in the sub-zone.
                        day.catches.set(a, other ? *other : CatchEntry{});
                        change.catchesOf = {a};
                    } else {
                        const CatchEntry entry = updateGroupCatch(rules, nullptr, "other", groupCatch());
                        day.catches.set(a, entry);
                        day.catches.set(b, entry);
                        // Both ids are listed because both entries changed.
                        change.catchesOf = {b, a};
                    }
                    what = "tie";
                    break;
                }
                case 4: {
                    const std::string& id = pick(who.drawn);
                    day.catches.erase(id);
                    change.catchesOf = {id};
                    what = "catch cleared";
                    break;
                }
                case 5: {  // counts for nothing
                    // No angler to pick: the step is skipped without recomputing, and it still
                    // counts toward the 160.
                    if (who.notDrawn.empty()) continue;
                    const std::string& id = pick(who.notDrawn);
                    day.catches.set(id, updateGroupCatch(rules, nullptr, "yellowfish", groupCatch()));
                    change.catchesOf = {id};
                    what = "catch of an angler not drawn";
                    break;
                }
                case 6: {
                    const std::string& id =
                        below(4) == 0 && !who.notDrawn.empty() ? pick(who.notDrawn) : pick(who.drawn);
                    if (below(3) == 0)
                        day.anglerPenalties.erase(id);
                    else
                        day.anglerPenalties.set(id, below(4) * 1.5);
                    what = "angler penalty";
                    break;
                }
                case 7: {
                    const std::string& id = pick(competition.teams).id;
                    if (below(2)) {
                        day.teamPenalties.set(id, below(3));
                        what = "team penalty";
                    } else {
                        const bool* earned = day.teamBonus.find(id);
                        // The bonus flips. Unset or false becomes true, and true becomes false.
                        day.teamBonus.set(id, !(earned && *earned));
                        what = "team bonus";
                    }
                    break;
                }
            }
            recomputeResults(rules, competition, shown, change);
            // ASSERT stops the run at the first mismatch, since every later step would compare
            // against already diverged results.
            ASSERT_TRUE(shown == computeResults(rules, competition))
                << run.options.teams << " teams, step " << step << ", day " << day.day << ": " << what;
        }
    }
    // Requires enough changes on pegs that fillers repeat, so recomputing those fillers was
    // actually exercised.
    EXPECT_GT(repeatedPegChanges, 20);
}

// What no change reaches is kept, which shows on a slot altered by hand; results that cannot
// be those of the same draw and people are computed in full.
TEST(ComputeResults, RecomputingAfterOneScoreComputesInFullWhereTheResultsDoNotFit) {
    const CompetitionRecord record = test::makeChampionship({8, 21, true, true});
    const RuleView rules = viewRules(record.rules);
    // The first slot of day 1's first sub-zone must be an angler. Its catch is the one every case
    // changes.
    const std::string first = record.competition.days[0].subZones[0].slots[0].anglerId;
    struct Case {
        const char* name;
        std::function<void(Competition&, Results&, ScoreChange&)> change;
        bool inFull;
    };
    const std::vector<Case> cases = {
        {"a catch of day 1", [](Competition&, Results&, ScoreChange&) {}, false},
        {"a day number that is no day's", [](Competition&, Results&, ScoreChange& c) { c.day = 9; }, true},
        {"two days numbered 1", [](Competition& c, Results&, ScoreChange&) { c.days[1].day = 1; }, true},
        {"a day fewer", [](Competition& c, Results&, ScoreChange&) { c.days.pop_back(); }, true},
        {"an angler more",
         [](Competition& c, Results&, ScoreChange&) { c.anglers.push_back(c.anglers.front()); }, true},
        {"an angler in another team",
         [](Competition& c, Results&, ScoreChange&) { c.anglers[0].teamId = c.teams.back().id; }, true},
        {"a team fewer", [](Competition& c, Results&, ScoreChange&) { c.teams.pop_back(); }, true},
        {"two anglers drawn the other way round on day 1",
         [](Competition& c, Results&, ScoreChange&) {
             std::vector<Slot>& slots = c.days[0].subZones[1].slots;
             std::swap(slots[0].anglerId, slots[1].anglerId);
         },
         true},
        {"a sub-zone of day 2 one peg shorter",
         [](Competition& c, Results&, ScoreChange&) { c.days[1].subZones[0].slots.pop_back(); }, true},
        {"results of nothing", [](Competition&, Results& r, ScoreChange&) { r = Results{}; }, true},
    };
    for (const Case& c : cases) {
        Competition competition = record.competition;
        Results shown = computeResults(rules, competition);
        ScoreChange change{1, {first}};
        // Each case mutates the competition, the earlier results or the change itself so that they
        // no longer fit together, except the first case, which changes nothing.
        c.change(competition, shown, change);
        // The catch is set after the mutation, so both partial and full recomputes see the same
        // new catch.
        competition.days[0].catches.set(first, CatchEntry{7, 4.5, std::nullopt, {}});
        // Day 3's first slot, which no change on day 1 reaches.
        const int altered = competition.days.size() >= 3 ? competition.days[2].day : 0;
        // −1 is a marker no computation produces. It survives only if recomputeResults left day 3
        // untouched.
        if (shown.slots.contains(altered)) shown.slots.at(altered).front().zonePoints = -1;
        recomputeResults(rules, competition, shown, change);

        Results fresh = computeResults(rules, competition);
        if (!c.inFull) {
            // In the fitting case the marker must still be there, proving only day 1 was
            // recomputed. It is then put back so the remaining results can be compared whole.
            ASSERT_EQ(shown.slots.at(altered).front().zonePoints, -1) << c.name;
            shown.slots.at(altered).front().zonePoints = fresh.slots.at(altered).front().zonePoints;
        }
        // In the cases that do not fit, a full computation has overwritten the marker, so shown
        // must equal fresh without help.
        EXPECT_TRUE(shown == fresh) << c.name;
    }
}

// Catches are found by angler id whatever order they were typed in: sub-zones out of order,
// pegs backwards or shuffled, give the same results as peg order.
TEST(ScoringProperties, TheOrderOfTypedCatchesChangesNothing) {
    const CompetitionRecord record = test::makeChampionship({15, 7, true, true});
    const Results inPegOrder = computeResults(record.rules, record.competition);
    std::mt19937 random(7);
    const std::vector<std::pair<const char*, std::function<void(std::vector<std::pair<std::string, CatchEntry>>&)>>>
        orders = {
            {"backwards", [](auto& items) { std::reverse(items.begin(), items.end()); }},
            {"shuffled", [&](auto& items) { std::shuffle(items.begin(), items.end(), random); }},
            {"last third first",
             [](auto& items) { std::rotate(items.begin(), items.begin() + 2 * items.size() / 3, items.end()); }},
        };
    for (const auto& [name, reorder] : orders) {
        Competition competition = record.competition;
        for (CompetitionDay& day : competition.days) {
            // Catches iterate as (id, entry) pairs in typed order. Clearing and setting them again
            // stores them in the new order.
            std::vector<std::pair<std::string, CatchEntry>> items(day.catches.begin(), day.catches.end());
            reorder(items);
            day.catches = {};
            for (auto& [id, entry] : items) day.catches.set(id, entry);
        }
        EXPECT_EQ(computeResults(record.rules, competition), inPegOrder) << name;
    }
}

// Records from files or the website may hold what no page makes. Each is scored without
// failing, with one result per angler and team.
TEST(ComputeResults, OddRecordsAreScoredWithoutFailing) {
    // The base record holds a repeated team id, a repeated angler id, an angler of an unlisted
    // team, a peg for an unknown angler "ghost", a filler of A9 that this six-peg sub-zone lacks,
    // and a filler of A1.
    auto base = [] {
        ScoringFixture f(2);
        f.team("T");
        f.team("T");  // a repeated team id
        f.angler("a", "T");
        f.angler("a", "T");  // a repeated angler id
        f.angler("b", "gone");
        f.subZone(1, "A", {"a", "b", "ghost", "", "<A9", "<A1"});
        f.caught(1, "a", 2, 1.5);
        f.caught(1, "ghost", 1, 1);
        return f;
    };
    struct Case {
        const char* name;
        std::function<void(ScoringFixture&)> change;
        Json rules;  // path → value
    };
    const std::vector<Case> cases = {
        {"plain", [](ScoringFixture&) {}, {}},
        {"day numbers 0 and -4", [](ScoringFixture& f) { f.day(1).day = 0, f.day(2).day = -4; }, {}},
        {"two days numbered 1", [](ScoringFixture& f) { f.day(2).day = 1; }, {}},
        {"an empty sub-zone",
         [](ScoringFixture& f) {
             // Adds a sub-zone with no slots to day 2.
             f.day(2).subZones.push_back({"B", 1, {}, {}});
         },
         {}},
        {"infinite points", [](ScoringFixture& f) { f.caught(1, "b", 1, 1e308); }, {}},
        {"huge penalties",
         [](ScoringFixture& f) {
             // Penalties this large, on both days and on the team, push totals toward or past the
             // range of a double.
             f.day(1).anglerPenalties.set("a", 1e308);
             f.day(2).anglerPenalties.set("a", 1e308);
             f.day(1).teamPenalties.set("T", -1e308);
         },
         {}},
        {"no tie-breakers and count best 0",
         [](ScoringFixture&) {},
         {{"zonePlacing.tieBreakers", Json::array()}, {"team.countBest", 0}, {"catch.mode", "??"}}},
        {"a rule set that is not one", [](ScoringFixture&) {}, {{"structure", "x"}, {"zonePlacing", 3}}},
    };
    // Computing into results of a larger championship must leave nothing of them behind.
    const CompetitionRecord championship = test::makeChampionship({9, 4, true, true});
    // Earlier results of a larger championship, copied for each case to recompute into.
    const Results earlier = computeResults(championship.rules, championship.competition);
    for (const Case& c : cases) {
        ScoringFixture f = base();
        c.change(f);
        RuleSet rules = rulesWith({});
        for (const auto& [path, value] : c.rules.items()) rules.set(path, value);
        Results results = computeResults(rules, f.competition);
        Results reused = earlier;
        recomputeResults(viewRules(rules), f.competition, reused);
        // Results computed into the copy of earlier results must serialize exactly like a fresh
        // computation. The tie-break records must match as well.
        EXPECT_EQ(resultsToJson(reused).dump(), resultsToJson(results).dump()) << c.name;  // NaN ≠ NaN
        EXPECT_EQ(toJson(reused.tieBreaks).dump(), toJson(results.tieBreaks).dump()) << c.name;
        // Both records with the id "a" are kept, along with b, giving three angler results. The
        // two teams named "T" give two team results.
        ASSERT_EQ(results.anglers.size(), 3u) << c.name;
        ASSERT_EQ(results.teams.size(), 2u) << c.name;
        // The two duplicate records get equal totals, whether they are anglers or teams.
        EXPECT_EQ(results.anglers[0].totalPoints, results.anglers[1].totalPoints) << c.name;
        EXPECT_EQ(results.teams[0].totalPoints, results.teams[1].totalPoints) << c.name;
        for (const AnglerResult& angler : results.anglers) EXPECT_EQ(angler.days.size(), 2u) << c.name;
        // Serializing the odd results must not throw.
        resultsToJson(results);
    }
}

}  // namespace
}  // namespace vb
