#include "scoring/card_progress.h"

#include <gtest/gtest.h>

#include "scoring_fixture.h"

namespace vb {
namespace {

using test::ScoringFixture;

// Day 1: zone A in two cards (a1 a2 | a3 and an empty peg), zone B with a filler; day 2 not typed.
ScoringFixture twoDays() {
    ScoringFixture f(2);
    for (const char* id : {"a1", "a2", "a3", "b1"}) f.angler(id);
    f.subZone(1, "A", {"a1", "a2"});
    f.subZone(1, "A", {"a3", ""});
    f.subZone(1, "B", {"b1", "<A1"});
    f.subZone(2, "A", {"a2", "a1"});
    return f;
}

std::string states(const std::vector<CardProgress>& cards) {
    std::string text;
    for (const CardProgress& c : cards)
        text += std::to_string(c.day) + c.zone + std::to_string(c.subZone) + " " +
                std::string(cardStateName(c.state)) + " " + std::to_string(c.entered) + "/" +
                std::to_string(c.pegs) + "\n";
    return text;
}

TEST(CardProgress, ACardIsEnteredPegByPegUntilMarkedDone) {
    ScoringFixture f = twoDays();
    EXPECT_EQ(states(cardProgress(f.competition)),
              "1A1 notStarted 0/2\n1A2 notStarted 0/1\n1B1 notStarted 0/1\n2A1 notStarted 0/2\n");
    EXPECT_TRUE(provisionalDays(f.competition).empty());
    EXPECT_TRUE(anglersPending(f.competition).empty());

    f.caught(1, "a1", 0, 0);  // a typed nought is entered
    f.day(1).anglerPenalties.set("b1", 1);
    f.caught(2, "a1", 2, 1.5);
    f.day(1).cardsDone.set(cardKey("A", 2), true);  // done with nothing typed: the pegs were empty
    EXPECT_EQ(states(cardProgress(f.competition)),
              "1A1 entering 1/2\n1A2 done 0/1\n1B1 entering 1/1\n2A1 entering 1/2\n");
    // Day 1 has no catch yet, only a nought and a penalty: its results say nothing yet.
    EXPECT_EQ(provisionalDays(f.competition), (std::vector<ProvisionalDay>{{2, 0, 1}}));
    EXPECT_EQ(anglersPending(f.competition), (std::set<std::string>{"a1", "a2"}));

    f.caught(1, "a2", 3, 2);
    EXPECT_EQ(provisionalDays(f.competition), (std::vector<ProvisionalDay>{{1, 1, 3}, {2, 0, 1}}));
    EXPECT_EQ(anglersPending(f.competition), (std::set<std::string>{"a1", "a2", "b1"}));

    for (const char* card : {"A:1", "B:1"}) f.day(1).cardsDone.set(card, true);
    f.day(2).cardsDone.set(cardKey("A", 1), true);
    EXPECT_TRUE(provisionalDays(f.competition).empty());
    EXPECT_TRUE(anglersPending(f.competition).empty());
}

}  // namespace
}  // namespace vb
