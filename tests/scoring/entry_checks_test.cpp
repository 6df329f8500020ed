/*
 * Checks the entry checks that flag implausible score-card entries. Each case builds a small
 * fixture and enters catches through updateGroupCatch, as a card would. It then computes results
 * and passes a RuleView of the rules, with the competition and those results, to entryChecks or
 * dayChecks. describe turns each check into one comparable line. The cases cover every check kind
 * at and just over its limit, ordering by day and peg, which slots are checked, accepted checks
 * that reopen when a value changes, and decimalsOf.
 */
#include "scoring/entry_checks.h"

#include <gtest/gtest.h>

#include <sstream>

#include "scoring/scoring_engine.h"
#include "scoring_fixture.h"

namespace vb {
namespace {

using test::rulesWith;
using test::ScoringFixture;

// One column's catch as the score card enters it.
struct Typed {
    std::string group;
    int fish = 0;
    double kg = 0;
};

// Each column is folded into the entry built so far, so several groups accumulate in one
// CatchEntry.
CatchEntry entered(const RuleSet& rules, const std::vector<Typed>& columns) {
    CatchEntry entry;
    for (const Typed& column : columns)
        entry = updateGroupCatch(rules, &entry, column.group, {column.fish, column.kg});
    return entry;
}

std::string describe(const std::vector<EntryCheck>& checks) {
    std::string text;
    for (const EntryCheck& c : checks) {
        std::ostringstream line;
        // Each line reads "day peg kind [group] value > limit". Day-level checks show an empty
        // group.
        line << c.day << " " << c.peg << " " << checkKindName(c.kind) << " [" << c.group << "] " << c.value
             << " > " << c.limit << "\n";
        text += line.str();
    }
    return text;
}

// Peg A1 holds the angler under test, A2 a neighbour with a better catch, so that A1 has one
// zone point to lose.
struct Case {
    const char* name;
    std::initializer_list<std::pair<const char*, Json>> rules;
    std::vector<Typed> a1;
    double penalty = 0;
    const char* expected;  // describe() of the checks, "" for none
};

TEST(EntryChecks, EachKindAtAndOverItsLimit) {
    const RuleSet singleColumn =
        rulesWith({{"catch.groups", Json::array({{{"id", "all"}, {"name", "Vis"}, {"maxFish", 10}}})}});
    // With empty rules the expected lines show a bag limit of 10 on yellowfish, 3 weight decimals,
    // 15 kg per fish and 60 kg per day. heavyFish compares the average weight per fish: 30.5 kg
    // over 2 fish gives 15.25 > 15. With a 2 kg fish limit, 5 kg over 2 fish gives 2.5 > 2, while
    // the 5 kg day is not over 5.
    const Case cases[] = {
        {"bag limit reached", {}, {{"yellowfish", 10, 4}}, 0, ""},
        {"over the bag limit", {}, {{"yellowfish", 11, 4}}, 0, "1 A1 overBagLimit [yellowfish] 11 > 10\n"},
        {"no bag limit on the other group", {}, {{"other", 40, 20}}, 0, ""},
        {"fish without weight", {}, {{"other", 3, 0}}, 0, "1 A1 fishWithoutWeight [other] 3 > 0\n"},
        {"weight without fish", {}, {{"other", 0, 1.2}}, 0, "1 A1 weightWithoutFish [other] 1.2 > 0\n"},
        {"decimals as the rules allow", {}, {{"other", 1, 1.234}}, 0, ""},
        {"one decimal too many", {}, {{"other", 1, 1.2345}}, 0, "1 A1 tooManyDecimals [other] 1.2345 > 3\n"},
        {"fewer decimals allowed",
         {{"catch.weightDecimals", 1}},
         {{"other", 1, 1.25}},
         0,
         "1 A1 tooManyDecimals [other] 1.25 > 1\n"},
        {"a fish at the plausible weight", {}, {{"other", 2, 30}}, 0, ""},
        {"a fish over it", {}, {{"other", 2, 30.5}}, 0, "1 A1 heavyFish [other] 15.25 > 15\n"},
        {"a lost decimal point",
         {},
         {{"other", 1, 9999}},
         0,
         "1 A1 heavyFish [other] 9999 > 15\n1 A1 heavyDay [] 9999 > 60\n"},
        {"a day at the plausible total", {}, {{"yellowfish", 5, 30}, {"other", 5, 30}}, 0, ""},
        {"a day over it", {}, {{"yellowfish", 5, 30}, {"other", 5, 30.5}}, 0, "1 A1 heavyDay [] 60.5 > 60\n"},
        {"limits of the rules",
         {{"catch.plausibleFishKg", 2}, {"catch.plausibleDayKg", 5}},
         {{"other", 2, 5}},
         0,
         "1 A1 heavyFish [other] 2.5 > 2\n"},
        // A1 is beaten by A2: one zone point.
        {"penalty as large as the points", {}, {{"other", 1, 1}}, 1, ""},
        {"penalty larger than the points", {}, {{"other", 1, 1}}, 2, "1 A1 penaltyOverPoints [] 2 > 1\n"},
        {"penalty adding to points counted upwards",
         {{"zonePlacing.scheme", "ascending"}},
         {{"other", 1, 1}},
         5,
         ""},
        {"fish counted, weight not asked", {{"catch.mode", "fishOnly"}}, {{"other", 3, 0}}, 0, ""},
        {"weight counted, fish not asked", {{"catch.mode", "weightOnly"}}, {{"other", 0, 2}}, 0, ""},
        {"nothing entered", {}, {}, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RuleSet rules = rulesWith(c.rules);
        ScoringFixture f;
        f.angler("a1");
        f.angler("a2");
        f.subZone(1, "A", {"a1", "a2"});
        if (!c.a1.empty()) f.day(1).catches.set("a1", entered(rules, c.a1));
        // a2 always has 3 fish and 3 kg, so it beats a1 in every case and leaves a1 with the one
        // zone point a penalty can exceed.
        f.day(1).catches.set("a2", entered(rules, {{"other", 3, 3}}));
        // A penalty is set only when the case has a nonzero one.
        if (c.penalty) f.day(1).anglerPenalties.set("a1", c.penalty);
        const RuleView view = viewRules(rules);
        EXPECT_EQ(describe(entryChecks(view, f.competition, computeResults(view, f.competition))),
                  c.expected);
    }
    {
        // With one group holding maxFish 10, the checks report totals under an empty group name:
        // 11 fish and no weight raise both the bag limit and the weightless-fish checks.
        SCOPED_TRACE("a single column checks the totals under the one group's bag limit");
        ScoringFixture f;
        f.angler("a1");
        f.subZone(1, "A", {"a1"});
        f.caught(1, "a1", 11, 0);
        const RuleView view = viewRules(singleColumn);
        EXPECT_EQ(describe(entryChecks(view, f.competition, computeResults(view, f.competition))),
                  "1 A1 overBagLimit [] 11 > 10\n1 A1 fishWithoutWeight [] 11 > 0\n");
    }
}

TEST(EntryChecks, ComeInDayAndPegOrderAndOnlyForAnglersAtAPeg) {
    const RuleSet rules = rulesWith({});
    ScoringFixture f(2);
    for (const char* id : {"a1", "a2", "a3", "away"}) f.angler(id);
    f.subZone(1, "A", {"a1", "a2"});
    // Zone B has a3, an empty peg and a filler repeating A2.
    f.subZone(1, "B", {"a3", "", "<A2"});
    f.subZone(2, "A", {"a2", "a1"});
    // Every angler, including one who has no peg, gets one 99 kg fish on both days, so heavyDay
    // fires wherever an angler is actually checked.
    for (int day : {1, 2})
        for (const char* id : {"a3", "a2", "a1", "away"})
            f.day(day).catches.set(id, entered(rules, {{"other", 1, 99}}));
    const RuleView view = viewRules(rules);
    const Results results = computeResults(view, f.competition);
    std::string pegs;
    for (const EntryCheck& c : entryChecks(view, f.competition, results))
        if (c.kind == CheckKind::heavyDay) pegs += std::to_string(c.day) + c.peg + " ";
    // The empty peg, the filler repeating A2 and the angler at no peg are never checked.
    EXPECT_EQ(pegs, "1A1 1A2 1B1 2A1 2A2 ");
    // On day 2 two anglers each raise heavyFish and heavyDay, which gives 4 checks.
    EXPECT_EQ(dayChecks(view, f.day(2), results).size(), 4u);
}

TEST(EntryChecks, AnAcceptedCheckStaysClosedWhileItsValueIsTheOneAccepted) {
    const RuleSet rules = rulesWith({});
    ScoringFixture f;
    f.angler("a1");
    f.subZone(1, "A", {"a1"});
    f.day(1).catches.set("a1", entered(rules, {{"yellowfish", 11, 4}, {"other", 1, 70}}));
    const RuleView view = viewRules(rules);
    const auto open = [&] {
        return describe(dayChecks(view, f.day(1), computeResults(view, f.competition)));
    };
    ASSERT_EQ(
        open(),
        "1 A1 overBagLimit [yellowfish] 11 > 10\n1 A1 heavyFish [other] 70 > 15\n1 A1 heavyDay [] 74 > 60\n");

    // An accepted check is stored under acceptedCheckKey(kind, group) together with the value
    // accepted. The heavy fish at 70 kg is not accepted and stays open.
    f.day(1).acceptedChecks.set("a1", {{acceptedCheckKey(CheckKind::overBagLimit, "yellowfish"), 11},
                                       {acceptedCheckKey(CheckKind::heavyDay, ""), 74}});
    EXPECT_EQ(open(), "1 A1 heavyFish [other] 70 > 15\n");
    // A different count is a different entry: it is checked again; the day's weight stays accepted.
    f.day(1).catches.set("a1", entered(rules, {{"yellowfish", 12, 4}, {"other", 1, 70}}));
    EXPECT_EQ(open(), "1 A1 overBagLimit [yellowfish] 12 > 10\n1 A1 heavyFish [other] 70 > 15\n");
    // 71 kg makes the day 75, no longer the accepted 74, so heavyDay reopens.
    f.day(1).catches.set("a1", entered(rules, {{"yellowfish", 12, 4}, {"other", 1, 71}}));
    EXPECT_EQ(
        open(),
        "1 A1 overBagLimit [yellowfish] 12 > 10\n1 A1 heavyFish [other] 71 > 15\n1 A1 heavyDay [] 75 > 60\n");
}

TEST(EntryChecks, DecimalsOfAWeightAsTyped) {
    // Decimals are counted as typed, not from the binary value: 2.675 counts 3 and 0.000123 counts
    // 6. Whole numbers, including 0, count none.
    const std::pair<double, int> cases[] = {{0, 0},     {3, 0},      {2.5, 1},       {0.1, 1},
                                            {2.675, 3}, {1.2345, 4}, {10001.346, 3}, {0.000123, 6}};
    for (const auto& [weight, decimals] : cases) EXPECT_EQ(decimalsOf(weight), decimals) << weight;
}

}  // namespace
}  // namespace vb
