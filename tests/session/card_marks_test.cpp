// Score cards marked done, and checks accepted as entered, as edits carry them out.
#include <gtest/gtest.h>

#include <functional>

#include "draw/draw_engine.h"
#include "session/edit_history.h"
#include "support/championship.h"

namespace vb {
namespace {

// Four teams without substitutes, passed through JSON and back so that every part is as read from
// a stored record.
CompetitionRecord championship() {
    return *recordFromJson(recordToJson(test::makeChampionship({.teams = 4, .substitutes = false})));
}

// Days are counted from 1, so day 1 is index 0; n picks one of the day's sub-zones, which serve as
// the score cards.
const SubZone& card(const CompetitionRecord& record, int day, std::size_t n) {
    return record.competition.days[static_cast<std::size_t>(day) - 1].subZones[n];
}

// False when the day is missing; otherwise whether the day's cardsDone holds the key of the
// sub-zone's zone and index.
bool isDone(const CompetitionRecord& record, int day, const SubZone& subZone) {
    const CompetitionDay* d = findDay(record.competition, day);
    return d && d->cardsDone.find(cardKey(subZone.zone, subZone.index));
}

TEST(CardMarks, AnyLaterChangeToACardOpensItAndOnlyThatCard) {
    const CompetitionRecord start = championship();
    const SubZone marked = card(start, 1, 0), other = card(start, 1, 1);
    const std::string angler = marked.slots.front().anglerId;
    const std::string elsewhere = other.slots.front().anglerId;
    const std::string group = catchGroups(start.rules).front().id;
    const CatchEntry* entry = findDay(start.competition, 1)->catches.find(angler);
    ASSERT_TRUE(entry);
    // The current weight, so one case can send it unchanged and another add 1.
    const double weight = groupCatch(start.rules, entry, group).weightKg;
    // A reserve of the angler's team.
    const std::string reserve = [&] {
        // Finds the angler's own record, then the first reserve of the same team; an empty string
        // means none, and the test stops there.
        const Angler* fishing = nullptr;
        for (const Angler& a : start.competition.anglers)
            if (a.id == angler) fishing = &a;
        for (const Angler& a : start.competition.anglers)
            if (fishing && a.teamId == fishing->teamId && isReserve(a, viewRules(start.rules))) return a.id;
        return std::string();
    }();
    ASSERT_FALSE(reserve.empty());

    struct Case {
        const char* name;
        Edit edit;
        bool opens;
    };
    // Opening cases change the marked card on day 1, put another angler on its peg, or make a new
    // draw. Team edits, names, rules, another day, another card and an unchanged value leave it
    // done.
    const Case cases[] = {
        {"a weight of the card", edit::SetCatch{1, angler, group, edit::CatchColumn::weight, weight + 1},
         true},
        {"a penalty of the card", edit::SetAnglerPenalty{1, angler, 3}, true},
        {"the same weight again", edit::SetCatch{1, angler, group, edit::CatchColumn::weight, weight}, false},
        {"the same weight on another day", edit::SetCatch{2, angler, group, edit::CatchColumn::weight, 99},
         false},
        {"a weight on another card", edit::SetCatch{1, elsewhere, group, edit::CatchColumn::weight, 99},
         false},
        {"another angler fishes the peg", edit::SetPegAngler{1, angler, reserve}, true},
        {"a new draw", edit::MakeDraw{77}, true},
        {"a team penalty", edit::SetTeamPenalty{1, start.competition.teams[0].id, 5}, false},
        {"a team renamed", edit::RenameTeam{start.competition.teams[0].id, "Other name"}, false},
        {"an angler's name",
         edit::SetAngler{[&] {
                             Angler a = start.competition.anglers[0];
                             a.name = "New name";
                             return a;
                         }(),
                         "name"},
         false},
        {"a rule that moves no peg", edit::SetRule{"catch.pointsPerKg", 12}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from the same unmarked record and a new history.
        CompetitionRecord record = start;
        EditHistory history;
        // Marking must itself produce changes, so the mark exists before the edit under test.
        ASSERT_FALSE(history.apply(record, edit::SetCardDone{1, marked.zone, marked.index, true}).empty());
        ASSERT_TRUE(isDone(record, 1, marked));
        const CompetitionRecord done = record;
        const ChangeList changes = history.apply(record, c.edit);
        EXPECT_EQ(!isDone(record, 1, marked), c.opens);
        const std::string key = "done:1:" + cardKey(marked.zone, marked.index);
        // Opening is saved as a null value for the done key in the edit's own change list, so
        // other computers see the card opened.
        const bool saved = std::any_of(changes.begin(), changes.end(), [&](const EntryChange& change) {
            return change.key == key && change.value.is_null();
        });
        EXPECT_EQ(saved, c.opens) << "the opened mark is saved with the edit";
        if (c.opens) {
            // Undo of the edit must also bring the mark back.
            history.undo(record);
            EXPECT_TRUE(isDone(record, 1, marked)) << "undo marks the card done again";
        }
    }
}

TEST(CardMarks, OnlyACardOfTheDayCanBeMarkedAndItCanBeOpenedAgain) {
    CompetitionRecord record = championship();
    const SubZone subZone = card(record, 2, 0);
    // Zone Q holds no card on day 2 and there is no day 9, so neither call marks anything.
    applyEdit(edit::SetCardDone{2, "Q", 1, true}, record);
    applyEdit(edit::SetCardDone{9, subZone.zone, subZone.index, true}, record);
    for (const CompetitionDay& day : record.competition.days) EXPECT_TRUE(day.cardsDone.empty());
    applyEdit(edit::SetCardDone{2, subZone.zone, subZone.index, true}, record);
    EXPECT_TRUE(isDone(record, 2, subZone));
    // Marks are per day: the same zone and index on day 1 stay unmarked.
    EXPECT_FALSE(isDone(record, 1, subZone));
    // Sending false clears the mark.
    applyEdit(edit::SetCardDone{2, subZone.zone, subZone.index, false}, record);
    EXPECT_FALSE(isDone(record, 2, subZone));
}

TEST(CardMarks, MarksAndAcceptedChecksTravelAsEntriesOfTheirOwnAndInTheRecordFile) {
    CompetitionRecord record = championship();
    const SubZone subZone = card(record, 1, 0);
    const std::string angler = subZone.slots.front().anglerId;
    applyEdit(edit::SetCardDone{1, subZone.zone, subZone.index, true}, record);
    applyEdit(edit::AcceptCheck{1, angler, "heavyDay", 61.5}, record);
    // Two checks of one angler on one day, each with the value accepted.
    applyEdit(edit::AcceptCheck{1, angler, "overBagLimit:yellowfish", 11}, record);

    const EntryMap entries = toEntries(record);
    const Json* done = entries.find("done:1:" + cardKey(subZone.zone, subZone.index));
    ASSERT_TRUE(done);
    EXPECT_EQ(*done, Json(true));
    // A day's accepted checks for one angler travel as one entry, an object from check name to
    // value.
    const Json* accepted = entries.find("ok:1:" + angler);
    ASSERT_TRUE(accepted);
    EXPECT_EQ(*accepted, (Json{{"heavyDay", 61.5}, {"overBagLimit:yellowfish", 11}}));
    // The day's own entry does not repeat them.
    EXPECT_FALSE(entries.find("day:1")->contains("cardsDone"));
    EXPECT_FALSE(entries.find("day:1")->contains("acceptedChecks"));

    // Rebuilt from the entries alone, the record must equal the original; the record file must
    // round-trip as well.
    auto rebuilt = fromEntries(record.id, entries, record.updatedAt);
    ASSERT_TRUE(rebuilt);
    EXPECT_TRUE(*rebuilt == record);
    auto read = recordFromJson(recordToJson(record));
    ASSERT_TRUE(read);
    EXPECT_TRUE(*read == record);

    // A program that knows neither keeps them among the day's members it does not know.
    Json day = recordToJson(record)["competition"]["days"][0];
    // The day's JSON holds the marks keyed by card key.
    EXPECT_EQ(day["cardsDone"], (Json{{cardKey(subZone.zone, subZone.index), true}}));
    EXPECT_EQ(day["acceptedChecks"][angler]["heavyDay"], 61.5);
}

}  // namespace
}  // namespace vb
