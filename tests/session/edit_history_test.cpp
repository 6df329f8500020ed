#include "session/edit_history.h"

#include <gtest/gtest.h>

#include <random>

#include "draw/draw_engine.h"
#include "support/championship.h"

namespace vb {
namespace {

// The changes the old whole-record path found for an edit: flatten before and after, diff.
ChangeList oracleChanges(const CompetitionRecord& before, const CompetitionRecord& after) {
    const EntryMap base = toEntries(before);
    return diffEntries(base, toEntries(after, base));
}

Json withoutOrder(Json value) {
    if (value.is_object()) value.erase("_o");
    return value;
}

std::map<std::string, Json> byKey(const ChangeList& changes) {
    std::map<std::string, Json> map;
    for (const EntryChange& change : changes) map[change.key] = withoutOrder(change.value);
    return map;
}

// Random edits of every kind over what the record holds now.
class EditMaker {
  public:
    explicit EditMaker(std::uint64_t seed) : random_(seed) {}

    Edit next(const CompetitionRecord& record) {
        const Competition& c = record.competition;
        const auto pick = [&](const auto& items) -> const auto& { return items[index(items.size())]; };
        const int day = 1 + static_cast<int>(index(4));  // day 4 is never there
        const std::string anglerId = c.anglers.empty() ? "none" : pick(c.anglers).id;
        const std::string teamId = c.teams.empty() ? "none" : pick(c.teams).id;
        switch (index(22)) {
            case 0:
            case 1:
            case 2:
                return edit::SetCatch{day, anglerId, index(2) ? "" : "g1",
                                      index(2) ? edit::CatchColumn::fish : edit::CatchColumn::weight,
                                      static_cast<double>(index(40)) / 4};
            case 3:
                return edit::SetAnglerPenalty{day, anglerId, static_cast<double>(index(3))};
            case 4:
                return edit::SetTeamPenalty{day, teamId, static_cast<double>(index(3))};
            case 5:
                return edit::SetTeamBonus{day, teamId, index(2) == 1};
            case 6: {
                Competition details = competitionDetails(c);
                details.venue = "Venue " + std::to_string(index(5));
                if (index(2)) details.officials.push_back({"zone", "Official", Json::object()});
                return edit::SetDetails{details, "venue"};
            }
            case 7:
                return edit::AddTeam{Team{"team:new:" + std::to_string(counter_++), "New team", {}, Json::object()}};
            case 8:
                return edit::RenameTeam{teamId, "Renamed " + std::to_string(index(9))};
            case 9:
                return edit::RemoveTeam{teamId};
            case 10: {
                Angler angler;
                angler.id = "angler " + std::to_string(counter_++);  // ids may hold blanks
                angler.teamId = teamId;
                const char* zones[] = {"A", "B", "C"};
                angler.startZone = index(3) ? OptionalNullable<std::string>(zones[index(3)])
                                            : OptionalNullable<std::string>::null();
                return edit::AddAngler{angler};
            }
            case 11: {
                if (c.anglers.empty()) return edit::RemoveAngler{"none"};
                Angler angler = pick(c.anglers);
                angler.name = "Name " + std::to_string(index(9));
                angler.nominated = !angler.nominated;
                return edit::SetAngler{angler, "name"};
            }
            case 12:
                return edit::RemoveAngler{anglerId};
            case 13:
                return edit::ChooseReserve{anglerId, index(2) ? "A" : "C"};
            case 14:
                return edit::MakeDraw{random_()};
            case 15:
                return edit::MoveTeamToPeg{day, index(2) ? "A" : "B", index(4), teamId};
            case 16: {
                std::optional<std::string> chosen;
                if (index(2)) chosen = anglerId;
                return edit::SetPegAngler{day, c.anglers.empty() ? "none" : pick(c.anglers).id, chosen};
            }
            case 17:
                return edit::SetRule{"structure.days", static_cast<int>(2 + index(3))};
            case 18:
                return edit::SetRules{*builtInRuleSet(index(2) ? "safbaf-bank" : "safbaf-disabled")};
            case 19:
                return edit::AddHeavyFish{{"heavy " + std::to_string(counter_++), anglerId, "Carp", 3.5, {}}};
            case 20: {
                if (c.heavyFish.empty()) return edit::RemoveHeavyFish{"none"};
                HeavyFishEntry entry = pick(c.heavyFish);
                entry.weightKg += 1;
                return index(2) ? Edit(edit::SetHeavyFish{entry, "weightKg"}) : Edit(edit::RemoveHeavyFish{entry.id});
            }
            default: {
                if (!c.drawOrder) return edit::MakeDraw{random_()};
                return edit::RestoreDraw{*c.drawOrder};
            }
        }
    }

  private:
    std::size_t index(std::size_t count) { return count == 0 ? 0 : random_() % count; }

    std::mt19937_64 random_;
    int counter_ = 0;
};

TEST(EditHistory, EveryEditSavesExactlyTheEntriesItChangedAndUndoesExactlyItself) {
    for (std::uint64_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const CompetitionRecord start = test::makeChampionship({.teams = 5, .seed = seed});
        CompetitionRecord record = start;
        EditHistory history;
        EditMaker maker(seed);
        std::vector<CompetitionRecord> states{record};
        for (int i = 0; i < 60; ++i) {
            const Edit edit = maker.next(record);
            SCOPED_TRACE("edit " + std::to_string(i) + " of kind " + std::to_string(edit.index()));
            const CompetitionRecord before = record;
            const ChangeList changes = history.apply(record, edit);
            history.endTyping();
            EXPECT_EQ(byKey(changes), byKey(oracleChanges(before, record)));
            // The stored record takes the same entries and becomes the same record.
            CompetitionRecord stored = before;
            ASSERT_TRUE(patchRecord(stored, changes));
            EXPECT_EQ(stored, record);
            if (!changes.empty() && isUndoable(edit)) states.push_back(record);
        }
        const CompetitionRecord end = record;
        for (std::size_t i = states.size() - 1; i > 0; --i) {
            ASSERT_TRUE(history.canUndo());
            const CompetitionRecord before = record;
            const ChangeList changes = history.undo(record);
            EXPECT_EQ(record, states[i - 1]) << "undo to state " << i - 1;
            CompetitionRecord stored = before;
            ASSERT_TRUE(patchRecord(stored, changes));
            EXPECT_EQ(stored, record);
        }
        EXPECT_FALSE(history.canUndo());
        EXPECT_EQ(record, start);
        while (history.canRedo()) history.redo(record);
        EXPECT_EQ(record, end);
    }
}

TEST(EditHistory, KeystrokesInOneFieldAreOneStepUntilTheFieldIsLeft) {
    CompetitionRecord record = test::makeChampionship({.teams = 3});
    const CompetitionRecord start = record;
    // The first angler at a peg on day 1, named by his peg in the undo text.
    const Slot& slot = record.competition.days[0].subZones[0].slots[0];
    ASSERT_EQ(slot.kind, SlotKind::angler);
    const std::string angler = slot.anglerId;
    const auto weight = [&](double kg) { return edit::SetCatch{1, angler, "", edit::CatchColumn::weight, kg}; };
    EditHistory history;
    for (double kg : {1.0, 12.0, 12.5}) history.apply(record, weight(kg));
    history.endTyping();
    history.apply(record, weight(7));
    history.apply(record, edit::RenameTeam{record.competition.teams.front().id, "A"});
    history.apply(record, edit::RenameTeam{record.competition.teams.front().id, "AB"});

    EXPECT_EQ(history.undoLabel().key, "editTeamName");
    history.undo(record);
    history.undo(record);
    EXPECT_EQ(record.competition.days[0].catches.find(angler)->weightKg, 12.5);
    EXPECT_EQ(history.undoLabel(), (EditLabel{"editWeight", {{"peg", slot.peg}, {"day", 1}}}));
    history.undo(record);
    EXPECT_EQ(record, start);
    EXPECT_FALSE(history.canUndo());
}

TEST(EditHistory, AnUndoThatWouldReplaceAnotherScorersValueIsToldApart) {
    CompetitionRecord record = test::makeChampionship({.teams = 3});
    const Angler first = record.competition.anglers[0];
    const Angler second = record.competition.anglers[1];
    EditHistory history;
    history.apply(record, edit::SetCatch{1, first.id, "", edit::CatchColumn::weight, 4});
    EXPECT_FALSE(history.undoReplacesOthers(record));
    // Another scorer changed an entry this step does not hold: undo takes back only its own.
    ASSERT_TRUE(patchRecord(record, {{"catch:1:" + second.id, Json{{"fish", 9}, {"weightKg", 9}}}}));
    EXPECT_FALSE(history.undoReplacesOthers(record));
    // Now the same entry.
    ASSERT_TRUE(patchRecord(record, {{"catch:1:" + first.id, Json{{"fish", 1}, {"weightKg", 6}}}}));
    EXPECT_TRUE(history.undoReplacesOthers(record));
    history.undo(record);
    EXPECT_EQ(record.competition.days[0].catches.find(second.id)->weightKg, 9);
    EXPECT_TRUE(history.redoReplacesOthers(record) == false);
}

TEST(EditHistory, ARemovedTeamComesBackInItsPlaceWithItsAnglers) {
    CompetitionRecord record = test::makeChampionship({.teams = 4});
    const CompetitionRecord start = record;
    EditHistory history;
    history.apply(record, edit::RemoveTeam{record.competition.teams[1].id});
    history.apply(record, edit::RemoveTeam{record.competition.teams[0].id});
    history.apply(record, edit::AddTeam{Team{"late", "Late team", {}, Json::object()}});
    ASSERT_EQ(record.competition.teams.size(), 3u);
    history.undo(record);
    history.undo(record);
    history.undo(record);
    EXPECT_EQ(record, start);
}

}  // namespace
}  // namespace vb
