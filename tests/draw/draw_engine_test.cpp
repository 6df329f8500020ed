/*
 * Tests the draw engine: splitting a zone's pegs into sub-zones, rotating start zones by a daily
 * shift, and turning a per-day, per-zone order of team ids into pegs. It also covers substitutes,
 * removed or added teams, changed day counts and broken rules. The helpers start from
 * builtInRuleSet("safbaf-disabled"), apply dotted-path overrides, and build teams with one angler
 * per zone plus optional reserves that have no start zone. scripted replays a fixed list of random
 * numbers and counts how many were drawn, so a shuffle can be traced step by step. A closing
 * property test checks invariants over many seeded random competitions.
 */
#include "draw/draw_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <random>
#include <set>

#include "model/rule_set.h"
#include "support/championship.h"

namespace vb {
namespace {

RuleSet disabledRules() {
    // The optional result is dereferenced unchecked, so this built-in set must exist. The tests
    // rely on its six zones A–F, three days and shift of 2.
    return *builtInRuleSet("safbaf-disabled");
}

RuleSet rulesWith(std::initializer_list<std::pair<const char*, Json>> changes) {
    RuleSet rules = disabledRules();
    // Each override is written into a fresh copy of the disabled rules through set with its dotted
    // path.
    for (const auto& [path, value] : changes) rules.set(path, value);
    return rules;
}

// Teams T1…Tn, each with one angler per zone of the rules (id "T3-B") and no reserves.
Competition teamsWithAnglers(const RuleSet& rules, int teamCount) {
    Competition competition = createCompetition("Test", rules);
    // Ids run T1 to Tn and names Team 1 to Team n; drawProblems reports teams by name, as the
    // duplicateZone case shows.
    for (int t = 1; t <= teamCount; ++t) {
        std::string teamId = "T" + std::to_string(t);
        competition.teams.push_back({teamId, "Team " + std::to_string(t), "", {}});
        for (const std::string& zone : viewRules(rules).zones) {
            Angler angler;
            angler.id = teamId + "-" + zone;
            angler.teamId = teamId;
            angler.startZone = zone;
            competition.anglers.push_back(angler);
        }
    }
    return competition;
}

Angler reserveOf(const std::string& teamId, const std::string& id) {
    Angler angler;
    angler.id = id;
    angler.teamId = teamId;
    // A null start zone makes the angler a reserve: it is never scheduled and reaches a peg only
    // as a substitute.
    angler.startZone = OptionalNullable<std::string>::null();
    return angler;
}

const CompetitionDay& dayOf(const Competition& competition, int day) {
    // The find_if result is dereferenced without an end check, so the day must exist.
    return *std::find_if(competition.days.begin(), competition.days.end(),
                         [&](const CompetitionDay& d) { return d.day == day; });
}

// Peg label → angler id ("" for an empty peg, the source peg for a filler) of one zone.
std::vector<std::pair<std::string, std::string>> zonePegs(const Competition& competition, int day,
                                                          const std::string& zone) {
    std::vector<std::pair<std::string, std::string>> pegs;
    for (const SubZone& subZone : dayOf(competition, day).subZones)
        if (subZone.zone == zone)
            for (const Slot& slot : subZone.slots)
                pegs.emplace_back(slot.peg,
                                  slot.kind == SlotKind::filler ? "<" + slot.sourcePeg : slot.anglerId);
    return pegs;
}

// Numbers come out in order and wrap round when the list runs out, and used holds the count drawn
// so far. The counter is held in a shared_ptr so that copies of the returned function share one
// position.
RandomSource scripted(std::vector<double> numbers, std::size_t* used = nullptr) {
    auto next = std::make_shared<std::size_t>(0);
    return [numbers, next, used] {
        double r = numbers[*next % numbers.size()];
        ++*next;
        if (used) *used = *next;
        return r;
    };
}

TEST(SubZoneSizes, SplitsIntoNearlyEqualSizesLargestFirst) {
    struct Case {
        int pegs, max;
        std::vector<int> sizes;
    };
    // The result uses the fewest sub-zones of at most max pegs, split as evenly as possible with
    // the larger ones first. For example, 16 pegs need three sub-zones, 6 + 5 + 5, and 22 need
    // four, 6 + 6 + 5 + 5. Zero pegs give none, and INT_MAX lets one sub-zone take all.
    const std::vector<Case> cases = {
        {0, 7, {}},
        {1, 7, {1}},
        {7, 7, {7}},
        {8, 7, {4, 4}},
        {9, 7, {5, 4}},
        {13, 7, {7, 6}},
        {14, 7, {7, 7}},
        {15, 7, {5, 5, 5}},
        {16, 7, {6, 5, 5}},
        {17, 7, {6, 6, 5}},
        {20, 7, {7, 7, 6}},
        {21, 7, {7, 7, 7}},
        {22, 7, {6, 6, 5, 5}},
        {29, 7, {6, 6, 6, 6, 5}},
        {9, 2, {2, 2, 2, 2, 1}},
        {5, INT_MAX, {5}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(subZoneSizes(c.pegs, c.max), c.sizes) << c.pegs << " pegs, max " << c.max;
}

TEST(ZoneOnDay, RotatesByTheShiftAndWrapsRound) {
    RuleView rules = viewRules(disabledRules());  // A–F, shift 2
    // E on day 2 is E + 2, which wraps past F to A. G is no zone of the rules, so it stays G every
    // day.
    const std::map<std::string, std::vector<std::string>> cases = {
        {"A", {"A", "C", "E"}}, {"E", {"E", "A", "C"}}, {"B", {"B", "D", "F"}}, {"G", {"G", "G", "G"}}};
    for (const auto& [start, zones] : cases)
        for (int day = 1; day <= 3; ++day)
            EXPECT_EQ(zoneOnDay(rules, start, day), zones[day - 1]) << start << day;
}

TEST(BuildZoneSubZones, SixteenTeamsGetFillersRepeatingTheLastPegOfThePreviousSubZone) {
    std::vector<std::string> ids;
    for (int i = 1; i <= 16; ++i) ids.push_back("a" + std::to_string(i));
    std::vector<std::optional<std::string_view>> positions(ids.begin(), ids.end());
    positions[10] = std::nullopt;  // A11 is an empty peg: the filler of sub-zone 3 repeats it anyway

    // Sixteen pegs split 6, 5, 5. Each short sub-zone gets a filler labelled x@A plus its sub-zone
    // number, which repeats the last peg of the sub-zone before. That brings all three up to six
    // slots.
    std::vector<SubZone> subZones = buildZoneSubZones(viewRules(disabledRules()), "A", positions);
    ASSERT_EQ(subZones.size(), 3u);
    std::vector<std::string> pegs;
    for (const SubZone& subZone : subZones) {
        EXPECT_EQ(subZone.slots.size(), 6u);
        for (const Slot& slot : subZone.slots) pegs.push_back(slot.peg);
    }
    EXPECT_EQ(pegs, (std::vector<std::string>{"A1", "A2", "A3", "A4", "A5", "A6", "A7", "A8", "A9", "A10",
                                              "A11", "x@A2", "A12", "A13", "A14", "A15", "A16", "x@A3"}));
    EXPECT_EQ(subZones[1].slots.back().sourcePeg, "A6");
    EXPECT_EQ(subZones[2].slots.back().sourcePeg, "A11");
    // Slot 4 of sub-zone 2 is A11, the nullopt position, so it is an empty slot rather than an
    // angler.
    EXPECT_EQ(subZones[1].slots[4].kind, SlotKind::empty);
    EXPECT_EQ(subZones[2].index, 3);

    // With fewerPegs, no fillers are added and the short sub-zones keep five slots each.
    std::vector<SubZone> fewer =
        buildZoneSubZones(viewRules(rulesWith({{"structure.shortSubZone", "fewerPegs"}})), "A", positions);
    std::vector<std::size_t> sizes;
    for (const SubZone& subZone : fewer) sizes.push_back(subZone.slots.size());
    EXPECT_EQ(sizes, (std::vector<std::size_t>{6, 5, 5}));
}

TEST(BuildZoneSubZones, MaximumOfTwoGivesTheLastOfNinePegsAFiller) {
    std::vector<std::optional<std::string_view>> positions(9, std::string_view("x"));
    // Nine pegs with a maximum of two split 2, 2, 2, 2, 1. Only the fifth sub-zone is short, so it
    // takes filler x@C5 repeating C8, the last peg of the fourth.
    std::vector<SubZone> subZones =
        buildZoneSubZones(viewRules(rulesWith({{"structure.maxSubZoneSize", 2}})), "C", positions);
    ASSERT_EQ(subZones.size(), 5u);
    const Slot& filler = subZones[4].slots.back();
    EXPECT_EQ(filler.kind, SlotKind::filler);
    EXPECT_EQ(filler.peg, "x@C5");
    EXPECT_EQ(filler.sourcePeg, "C8");
    for (std::size_t s = 0; s < 4; ++s) EXPECT_EQ(subZones[s].slots.size(), 2u);
}

TEST(ShuffleList, SwapsFromTheLastElementDownWithOneNumberPerStep) {
    // i = 3: j = ⌊0.99 × 4⌋ = 3; i = 2: j = ⌊0 × 3⌋ = 0; i = 1: j = ⌊0.5 × 2⌋ = 1.
    std::size_t used = 0;
    std::vector<std::string> shuffled =
        shuffleList<std::string>({"a", "b", "c", "d"}, scripted({0.99, 0.0, 0.5}, &used));
    // Traced: i = 3 swaps d with itself, i = 2 swaps a and c, and i = 1 leaves b, giving c b a d.
    // A list of four takes three numbers.
    EXPECT_EQ(shuffled, (std::vector<std::string>{"c", "b", "a", "d"}));
    // In the next check, the expected 2 3 1 4 traces as 1.0 picking the highest index, 3, while
    // -0.5 and NaN each pick index 0.
    EXPECT_EQ(used, 3u);
    // Numbers outside [0, 1) from a careless source still pick an element of the list.
    EXPECT_EQ(shuffleList<int>({1, 2, 3, 4}, scripted({1.0, -0.5, std::nan("")})),
              (std::vector<int>{2, 3, 1, 4}));
}

TEST(RandomDrawOrder, DrawsDayByDayZoneByZoneEachShuffleFromItsLastElement) {
    RuleSet rules =
        rulesWith({{"structure.zones", {"A", "B"}}, {"structure.days", 2}, {"structure.zoneShiftPerDay", 1}});
    Competition competition = teamsWithAnglers(rules, 3);
    // Each shuffle of three teams takes two numbers: day 1 A, day 1 B, day 2 A, day 2 B.
    std::size_t used = 0;
    // Day 1 A: 0.0 swaps T3 to the front, giving T3 T2 T1, then 0.0 swaps the first two, giving T2
    // T3 T1. Day 1 B: 0.9 gives j = 2 and then 1, so nothing moves. Day 2 A: 0.5 gives j = 1 and
    // then 0.0 gives j = 0, ending T3 T1 T2.
    DrawOrder order = randomDrawOrder(viewRules(rules), competition,
                                      scripted({0.0, 0.0, 0.9, 0.9, 0.5, 0.0, 0.0, 0.9}, &used));
    EXPECT_EQ(used, 8u);
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(*order[0].find("A"), (std::vector<std::string>{"T2", "T3", "T1"}));
    EXPECT_EQ(*order[0].find("B"), (std::vector<std::string>{"T1", "T2", "T3"}));
    EXPECT_EQ(*order[1].find("A"), (std::vector<std::string>{"T3", "T1", "T2"}));
    EXPECT_EQ(*order[1].find("B"), (std::vector<std::string>{"T3", "T2", "T1"}));

    // Equal seeds give equal orders, so a draw can be reproduced from its seed.
    EXPECT_EQ(randomDrawOrder(viewRules(rules), competition, defaultRandomSource(7)),
              randomDrawOrder(viewRules(rules), competition, defaultRandomSource(7)));
}

TEST(MakeDraw, FifteenTeamsFillEighteenSubZonesOfFiveAndEveryAnglerFishesThreeZones) {
    RuleSet rules = disabledRules();
    // Fifteen teams put 15 anglers in each of six zones, which split into three sub-zones of five
    // with no fillers or empty slots. That makes 18 per day, and a shift of 2 over three days
    // sends each of the 90 anglers to three different zones.
    Competition drawn = makeDraw(rules, teamsWithAnglers(rules, 15), defaultRandomSource(3));
    std::map<std::string, std::set<std::string>> zonesOfAngler;
    for (const CompetitionDay& day : drawn.days) {
        EXPECT_EQ(day.subZones.size(), 18u);
        int anglerPegs = 0;
        for (const SubZone& subZone : day.subZones) {
            EXPECT_EQ(subZone.slots.size(), 5u);
            for (const Slot& slot : subZone.slots) {
                ASSERT_EQ(slot.kind, SlotKind::angler);
                ++anglerPegs;
                zonesOfAngler[slot.anglerId].insert(subZone.zone);
            }
        }
        EXPECT_EQ(anglerPegs, 90);
    }
    EXPECT_EQ(zonesOfAngler.size(), 90u);
    for (const auto& [angler, zones] : zonesOfAngler) EXPECT_EQ(zones.size(), 3u) << angler;
}

TEST(ApplyDrawOrder, RemovedTeamsDropOutAndTheRestMoveUp) {
    RuleSet rules = rulesWith({{"structure.zones", {"A", "B"}}, {"structure.days", 1}});
    Competition competition = teamsWithAnglers(rules, 5);
    DrawOrder order(1);
    order[0].set("A", {"T1", "T2", "T3", "T4", "T5"});
    order[0].set("B", {"T5", "T4", "T3", "T2", "T1"});
    order[0].set("Q", {"T1", "T9"});  // a zone the rules do not have is kept but not built
    competition = applyDrawOrder(rules, competition, order);

    // T4 stays in the stored order. reapplyDraw drops it and the teams after it move up a peg, so
    // B1–B4 hold T5, T3, T2, T1. Zone Q loses T9, which is no team, keeps T1, and still builds no
    // pegs.
    std::erase_if(competition.teams, [](const Team& t) { return t.id == "T4"; });
    std::erase_if(competition.anglers, [](const Angler& a) { return a.teamId == "T4"; });
    competition = reapplyDraw(rules, competition);

    EXPECT_EQ(*competition.drawOrder->front().find("B"), (std::vector<std::string>{"T5", "T3", "T2", "T1"}));
    EXPECT_EQ(*competition.drawOrder->front().find("Q"), (std::vector<std::string>{"T1"}));
    using Pegs = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(zonePegs(competition, 1, "B"),
              (Pegs{{"B1", "T5-B"}, {"B2", "T3-B"}, {"B3", "T2-B"}, {"B4", "T1-B"}}));
    EXPECT_TRUE(zonePegs(competition, 1, "Q").empty());
}

TEST(ApplyDrawOrder, PositionsWithoutAnAnglerBecomeEmptyPegs) {
    RuleSet rules =
        rulesWith({{"structure.zones", {"A", "B"}}, {"structure.days", 2}, {"structure.zoneShiftPerDay", 1}});
    Competition competition = teamsWithAnglers(rules, 3);
    // T2 has no zone-B angler; a G start zone is no zone of the rules: a reserve, never scheduled.
    std::erase_if(competition.anglers, [](const Angler& a) { return a.id == "T2-B"; });
    Angler outsider = reserveOf("T2", "T2-G");
    outsider.startZone = std::string("G");
    competition.anglers.push_back(outsider);
    // Day 2 substitutes: one by an angler that does not exist (ignored), one real.
    competition.days[1].substitutes = OrderedMap<std::string>{{"T1-A", "ghost"}, {"T3-A", "T2-G"}};

    DrawOrder order(1);
    // The blank id becomes empty peg A2, and in zone B, T2 has no B angler, so B1 is empty.
    order[0].set("A", {"T1", "", "T2", "T3"});
    order[0].set("B", {"T2", "T1", "T3"});
    Competition applied = applyDrawOrder(rules, competition, order);

    using Pegs = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(zonePegs(applied, 1, "A"), (Pegs{{"A1", "T1-A"}, {"A2", ""}, {"A3", "T2-A"}, {"A4", "T3-A"}}));
    EXPECT_EQ(zonePegs(applied, 1, "B"), (Pegs{{"B1", ""}, {"B2", "T1-B"}, {"B3", "T3-B"}}));
    // The order has no element for day 2: that day gets no sub-zones at all.
    EXPECT_TRUE(applied.days[1].subZones.empty());
    // T2-G is never scheduled yet counts as T2's one reserve.
    EXPECT_EQ(scheduledAngler(rules, applied, "T2", "B", 1), nullptr);
    EXPECT_EQ(teamReserves(rules, applied, "T2").size(), 1u);

    order.push_back(order[0]);
    // The ghost substitute for T1-A changes nothing, so T1-A keeps its day-2 peg.
    applied = applyDrawOrder(rules, competition, order);
    // Day 2: zone A holds the day-1 B anglers; T3's moved to B, where the reserve stands in.
    EXPECT_EQ(zonePegs(applied, 2, "B"), (Pegs{{"B1", "T2-A"}, {"B2", "T1-A"}, {"B3", "T2-G"}}));
}

TEST(ApplyDrawOrder, OddOrdersAndDayNumbersBuildWithoutFailing) {
    RuleSet rules =
        rulesWith({{"structure.zones", {"A", "B"}}, {"structure.days", 2}, {"structure.zoneShiftPerDay", 1}});
    Competition competition = teamsWithAnglers(rules, 2);
    competition.teams.push_back(competition.teams[0]);  // a repeated team id
    // Only day 2 lies within the rules' two days; days 0, -1 and 5 get no sub-zones, and order[1]
    // is the order used for day 2.
    competition.days = {CompetitionDay{0, {}, {}, {}, {}, {}, {}, {}, {}, {}},
                        CompetitionDay{-1, {}, {}, {}, {}, {}, {}, {}, {}, {}},
                        CompetitionDay{2, {}, {}, {}, {}, {}, {}, {}, {}, {}},
                        CompetitionDay{5, {}, {}, {}, {}, {}, {}, {}, {}, {}}};
    DrawOrder order(3);
    // Repeated ids each take a peg, blanks become empty pegs and the unknown "nobody" is dropped,
    // so six entries give five pegs.
    order[1].set("A", {"T1", "T1", "", "", "nobody", "T2"});
    order[1].set("B", {});

    Competition applied = applyDrawOrder(rules, competition, order);
    EXPECT_TRUE(applied.days[0].subZones.empty());
    EXPECT_TRUE(applied.days[1].subZones.empty());
    EXPECT_TRUE(applied.days[3].subZones.empty());
    using Pegs = std::vector<std::pair<std::string, std::string>>;
    // Day 2: zone A is fished by the anglers who started in B.
    EXPECT_EQ(zonePegs(applied, 2, "A"),
              (Pegs{{"A1", "T1-B"}, {"A2", "T1-B"}, {"A3", ""}, {"A4", ""}, {"A5", "T2-B"}}));
    // Reapplying the stored order reproduces the same competition even from these inputs.
    EXPECT_EQ(reapplyDraw(rules, applied), applied);
}

TEST(ApplyDrawOrder, RulesWithIssuesLeaveTheCompetitionAlone) {
    RuleSet rules = disabledRules();
    Competition drawn = makeDraw(rules, teamsWithAnglers(rules, 4), defaultRandomSource(1));
    // A maximum sub-zone size of 0 makes the rules invalid, and each of the four calls below
    // returns the competition it was given.
    RuleSet broken = rulesWith({{"structure.maxSubZoneSize", 0}});
    Competition moreTeams = drawn;
    // Dropping a team gives reapplyDraw something it would otherwise change, so an unchanged
    // result shows the broken rules stopped it.
    moreTeams.teams.pop_back();
    EXPECT_EQ(reapplyDraw(broken, moreTeams), moreTeams);
    EXPECT_EQ(makeDraw(broken, moreTeams, defaultRandomSource(2)), moreTeams);
    EXPECT_EQ(setSubstitute(broken, moreTeams, 1, "T1-A", "T2-A"), moreTeams);
    EXPECT_EQ(reconcileDays(broken, moreTeams), moreTeams);
}

TEST(TeamsNotInDraw, ATeamAddedAfterTheDrawHasNoPegsUntilANewDraw) {
    RuleSet rules = disabledRules();
    Competition competition = teamsWithAnglers(rules, 3);
    // Before any draw there is no stored order, and no team is reported.
    EXPECT_TRUE(teamsNotInDraw(competition).empty());
    competition = makeDraw(rules, competition, defaultRandomSource(5));
    // Four teams get the three-team stored order: T4 is in no list, so reapplying gives it no pegs
    // and teamsNotInDraw names it.
    Competition grown = teamsWithAnglers(rules, 4);
    grown.drawOrder = competition.drawOrder;
    grown = reapplyDraw(rules, grown);
    EXPECT_EQ(teamsNotInDraw(grown), (std::vector<std::string>{"T4"}));
    for (const CompetitionDay& day : grown.days)
        for (const SubZone& subZone : day.subZones)
            for (const Slot& slot : subZone.slots) EXPECT_NE(slot.anglerId.rfind("T4-", 0), 0u) << slot.peg;
}

TEST(ScheduledAngler, TheFirstOfTwoAnglersWithOneStartZoneFishes) {
    RuleSet rules = disabledRules();
    Competition competition = teamsWithAnglers(rules, 2);
    // A second T1 angler starts in C too. scheduledAngler takes the first in the angler list,
    // T1-C, while drawProblems reports the clash by team name.
    Angler second = reserveOf("T1", "T1-C2");
    second.startZone = std::string("C");
    competition.anglers.push_back(second);
    EXPECT_EQ(scheduledAngler(rules, competition, "T1", "E", 2)->id, "T1-C");  // C rotates to E on day 2

    std::vector<DrawProblem> problems = drawProblems(rules, competition);
    EXPECT_EQ(problems, (std::vector<DrawProblem>{{DrawProblemKind::duplicateZone, "Team 1", "C"}}));
    // The JSON form writes kind, team and zone in that order.
    EXPECT_EQ(toJsonText(toJson(problems[0])), R"({"kind":"duplicateZone","team":"Team 1","zone":"C"})");
}

TEST(DrawProblems, ListsRepeatsTooFewTeamsAndDuplicatesInOrder) {
    struct Case {
        int days, shift, teams;
        std::vector<DrawProblemKind> kinds;
    };
    // With six zones, a zone repeats once (days − 1) × shift reaches a multiple of six. So shift 2
    // repeats on day 4, shift 3 on day 3 and shift 0 on day 2. Fewer than two teams adds
    // tooFewTeams after zoneRepeats.
    const std::vector<Case> cases = {
        {3, 2, 2, {}},
        {4, 2, 2, {DrawProblemKind::zoneRepeats}},
        {3, 3, 2, {DrawProblemKind::zoneRepeats}},
        {2, 0, 1, {DrawProblemKind::zoneRepeats, DrawProblemKind::tooFewTeams}},
        {1, 0, 0, {DrawProblemKind::tooFewTeams}},
        {2000000000, 1, 2, {DrawProblemKind::zoneRepeats}},  // answered without walking every day
    };
    for (const Case& c : cases) {
        RuleSet rules = rulesWith({{"structure.days", c.days}, {"structure.zoneShiftPerDay", c.shift}});
        std::vector<DrawProblemKind> kinds;
        for (const DrawProblem& problem : drawProblems(rules, teamsWithAnglers(disabledRules(), c.teams)))
            kinds.push_back(problem.kind);
        EXPECT_EQ(kinds, c.kinds) << c.days << " days, shift " << c.shift << ", " << c.teams << " teams";
    }
}

TEST(SetSubstitute, MovesTheDaysCatchAndPenaltyWithThePegAndBack) {
    RuleSet rules = disabledRules();
    Competition competition = teamsWithAnglers(rules, 3);
    competition.anglers.push_back(reserveOf("T1", "R1"));
    competition = makeDraw(rules, competition, defaultRandomSource(11));
    // Every day gets a catch and a penalty for T1-A, so the test can see that only day 2 changes.
    for (CompetitionDay& day : competition.days) {
        day.catches.set("T1-A", CatchEntry{day.day, day.day * 1.5, std::nullopt, {}});
        day.anglerPenalties.set("T1-A", 2);
    }

    Competition substituted = setSubstitute(rules, competition, 2, "T1-A", std::string("R1"));
    EXPECT_EQ(*substituted.days[1].substitutes, (OrderedMap<std::string>{{"T1-A", "R1"}}));
    EXPECT_FALSE(substituted.days[1].catches.contains("T1-A"));
    // The day-2 catch, whose fish count is the day number 2, and the penalty both move from T1-A
    // to R1.
    EXPECT_EQ(substituted.days[1].catches.find("R1")->fish, 2);
    EXPECT_EQ(*substituted.days[1].anglerPenalties.find("R1"), 2);
    EXPECT_EQ(substituted.days[0], competition.days[0]);
    EXPECT_EQ(substituted.days[2], competition.days[2]);
    // R1 stands on the peg T1-A had that day (A rotated to C on day 2).
    auto pegOf = [](const Competition& c, const std::string& id) {
        for (const SubZone& subZone : c.days[1].subZones)
            for (const Slot& slot : subZone.slots)
                if (slot.anglerId == id) return slot.peg;
        return std::string();
    };
    EXPECT_EQ(pegOf(substituted, "R1"), pegOf(competition, "T1-A"));
    EXPECT_EQ(pegOf(substituted, "T1-A"), "");

    // Clearing with nullopt or naming the scheduled angler itself both restore the original
    // exactly, catch and penalty included.
    EXPECT_EQ(setSubstitute(rules, substituted, 2, "T1-A", std::nullopt), competition);
    EXPECT_EQ(setSubstitute(rules, substituted, 2, "T1-A", std::string("T1-A")), competition);
}

TEST(SetSubstitute, AReserveMovingToAnotherPegLeavesTheFirstPegsCatchThere) {
    RuleSet rules = disabledRules();
    Competition competition = teamsWithAnglers(rules, 2);
    competition.anglers.push_back(reserveOf("T1", "R1"));
    competition = makeDraw(rules, competition, defaultRandomSource(4));
    competition = setSubstitute(rules, competition, 1, "T1-A", std::string("R1"));
    competition.days[0].catches.set("R1", CatchEntry{3, 2.5, std::nullopt, {}});    // caught on T1-A's peg
    competition.days[0].catches.set("T1-B", CatchEntry{1, 0.5, std::nullopt, {}});  // T1-B's own peg

    // R1 moves from T1-A's peg to T1-B's. The catch R1 held returns to T1-A, R1 takes T1-B's
    // catch, and only the new substitute remains on the day.
    Competition moved = setSubstitute(rules, competition, 1, "T1-B", std::string("R1"));
    EXPECT_EQ(*moved.days[0].substitutes, (OrderedMap<std::string>{{"T1-B", "R1"}}));
    EXPECT_EQ(moved.days[0].catches.find("T1-A")->fish, 3);  // back with the peg's own angler
    EXPECT_EQ(moved.days[0].catches.find("R1")->fish, 1);    // what was caught at T1-B's peg
    EXPECT_FALSE(moved.days[0].catches.contains("T1-B"));
}

TEST(ReconcileDays, FitsTheDaysToTheRulesAndKeepsDaysWithCatches) {
    RuleSet rules = disabledRules();
    Competition competition = makeDraw(rules, teamsWithAnglers(rules, 2), defaultRandomSource(9));

    // Cutting to two days drops day 3 and keeps the earlier days' sub-zones unchanged.
    Competition twoDays = reconcileDays(rulesWith({{"structure.days", 2}}), competition);
    ASSERT_EQ(twoDays.days.size(), 2u);
    EXPECT_EQ(twoDays.days[1].subZones, competition.days[1].subZones);

    competition.days[2].catches.set("T1-A", CatchEntry{0, 0.2, std::nullopt, {}});
    // A day that has a catch is kept even beyond the rules' count, with its number.
    Competition kept = reconcileDays(rulesWith({{"structure.days", 2}}), competition);
    ASSERT_EQ(kept.days.size(), 3u);
    EXPECT_EQ(kept.days[2].day, 3);

    // Four days need a shift that never repeats a zone: 1 over six zones.
    Competition fourDays =
        reconcileDays(rulesWith({{"structure.days", 4}, {"structure.zoneShiftPerDay", 1}}), competition);
    ASSERT_EQ(fourDays.days.size(), 4u);
    EXPECT_EQ(fourDays.days[3].day, 4);
    EXPECT_TRUE(fourDays.days[3].subZones.empty());  // no draw order for day 4 yet
    EXPECT_FALSE(fourDays.days[1].subZones.empty());
}

// Random competitions: rules of 1–8 zones, any shift, short sub-zones either way, teams with
// missing anglers, reserves and substitutes.
TEST(DrawProperties, HoldOverManyRandomCompetitions) {
    // A fixed seed makes the 150 rounds the same on every run; between returns a value in [low,
    // high], both ends included.
    std::mt19937_64 dice(20250301);
    auto between = [&](int low, int high) { return low + static_cast<int>(dice() % (high - low + 1)); };
    int validRuleSets = 0;
    for (int round = 0; round < 150; ++round) {
        Json zones = Json::array();
        int zoneCount = between(1, 8);
        for (int z = 0; z < zoneCount; ++z) zones.push_back(std::string(1, static_cast<char>('A' + z)));
        RuleSet rules =
            rulesWith({{"structure.zones", zones},
                       {"structure.days", between(1, zoneCount)},
                       {"structure.zoneShiftPerDay", between(0, 9)},
                       {"structure.maxSubZoneSize", between(2, 9)},
                       {"structure.shortSubZone", between(0, 1) ? "fewerPegs" : "fillerRepeatsLastPeg"}});
        // Rule sets that validateRuleSet rejects are skipped. The final check demands more than 50
        // valid ones, so the test cannot pass by skipping.
        if (!validateRuleSet(rules).empty()) continue;
        ++validRuleSets;
        RuleView view = viewRules(rules);
        Competition competition = teamsWithAnglers(rules, between(2, 30));
        // Roughly one angler in ten is removed, which leaves empty pegs, and about half the teams
        // get a reserve named team id plus "-R".
        std::erase_if(competition.anglers, [&](const Angler&) { return between(1, 10) == 1; });
        for (const Team& team : competition.teams)
            if (between(0, 1)) competition.anglers.push_back(reserveOf(team.id, team.id + "-R"));

        Competition drawn = makeDraw(rules, competition, defaultRandomSource(dice()));
        SCOPED_TRACE("round " + std::to_string(round));

        // Every zone of every day lists every team once.
        std::vector<std::string> teamIds;
        for (const Team& team : competition.teams) teamIds.push_back(team.id);
        std::sort(teamIds.begin(), teamIds.end());
        // The draw order must hold one entry per day and one list per zone, each list a
        // permutation of the team ids.
        ASSERT_EQ(drawn.drawOrder->size(), static_cast<std::size_t>(view.days));
        for (const DayDrawOrder& day : *drawn.drawOrder) {
            ASSERT_EQ(day.size(), view.zones.size());
            for (const auto& [zone, ids] : day) {
                std::vector<std::string> sorted = ids;
                std::sort(sorted.begin(), sorted.end());
                EXPECT_EQ(sorted, teamIds) << zone;
            }
        }
        // Valid rules rotate every angler through distinct zones.
        std::map<std::string, std::set<std::string>> zonesOf;
        std::map<std::string, int> pegsOf;
        for (const CompetitionDay& day : drawn.days)
            for (const SubZone& subZone : day.subZones)
                for (const Slot& slot : subZone.slots)
                    if (slot.kind == SlotKind::angler) {
                        zonesOf[slot.anglerId].insert(subZone.zone);
                        ++pegsOf[slot.anglerId];
                    }
        // An angler on n pegs must have fished n different zones, so none fishes a zone twice.
        for (const auto& [angler, count] : pegsOf)
            EXPECT_EQ(zonesOf[angler].size(), static_cast<std::size_t>(count));

        // Re-applying changes nothing, once or twice.
        Competition again = reapplyDraw(rules, drawn);
        EXPECT_EQ(again, drawn);
        EXPECT_EQ(reapplyDraw(rules, again), drawn);

        // A substitute set and cleared again restores the competition, catches included.
        const Team& team =
            competition
                .teams[static_cast<std::size_t>(between(0, static_cast<int>(competition.teams.size()) - 1))];
        std::vector<const Angler*> reserves = teamReserves(rules, drawn, team.id);
        int day = between(1, view.days);
        const Angler* scheduled = scheduledAngler(rules, drawn, team.id, view.zones[0], day);
        // A substitute is tried only when the team has a reserve and someone scheduled in the
        // first zone on the chosen day. The catch added first checks that clearing moves it back.
        if (!reserves.empty() && scheduled) {
            Competition withCatch = drawn;
            withCatch.days[static_cast<std::size_t>(day) - 1].catches.set(
                scheduled->id, CatchEntry{2, 1.25, std::nullopt, {}});
            std::string scheduledId = scheduled->id;
            Competition set = setSubstitute(rules, withCatch, day, scheduledId, reserves.front()->id);
            EXPECT_NE(set, withCatch);
            EXPECT_EQ(setSubstitute(rules, set, day, scheduledId, std::nullopt), withCatch);
        }
    }
    EXPECT_GT(validRuleSets, 50);
}

TEST(Championship, FixtureIsDrawnAndComplete) {
    // The default fixture must come out the same on two builds, have no draw problems and no teams
    // outside the draw, and be unchanged by reapplying.
    CompetitionRecord record = test::makeChampionship({});
    EXPECT_EQ(record, test::makeChampionship({}));
    EXPECT_TRUE(drawProblems(record.rules, record.competition).empty());
    EXPECT_TRUE(teamsNotInDraw(record.competition).empty());
    EXPECT_EQ(reapplyDraw(record.rules, record.competition), record.competition);
    EXPECT_EQ(record.competition.days[1].substitutes->size(), 3u);  // teams 1, 8 and 15
}

}  // namespace
}  // namespace vb
