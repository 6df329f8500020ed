/*
 * Checks EditHistory against a slower reference. For random edits over generated championships,
 * the changes each edit reports must equal a diff of the record flattened to entries before and
 * after, patching the old record with them must give the new one, and undo must step back through
 * every saved state and redo forward to the end. Further tests cover keystrokes merged into one
 * step until endTyping, undo across another scorer's change, and a removed team coming back in its
 * place. Helpers key changes by entry, explain differences in failure messages and sort the
 * per-day maps.
 */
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

// Object values lose their _o member so the two change lists are compared without it; other values
// are returned as they are.
Json withoutOrder(Json value) {
    if (value.is_object()) value.erase("_o");
    return value;
}

// A later change of a key overwrites an earlier one and the map orders by key, so two lists
// compare equal whatever their order.
std::map<std::string, Json> byKey(const ChangeList& changes) {
    std::map<std::string, Json> map;
    for (const EntryChange& change : changes) map[change.key] = withoutOrder(change.value);
    return map;
}

// Where two records differ, for a failure message: the keys whose entries differ.
std::string difference(const CompetitionRecord& a, const CompetitionRecord& b) {
    if (a == b) return "no difference";
    std::string keys;
    const EntryMap entriesA = toEntries(a), entriesB = toEntries(b);
    for (const EntryChange& change : diffEntries(entriesA, entriesB)) {
        const Json* was = entriesA.find(change.key);
        keys += change.key + ": " + (was ? toJsonText(*was) : "absent") + " -> " + toJsonText(change.value) +
                "\n";
        // Stops after about 3000 characters to keep the failure message readable.
        if (keys.size() > 3000) break;
    }
    const auto ids = [](const auto& items) {
        std::string out;
        for (const auto& item : items) out += item.id + " ";
        return out;
    };
    // The id lists and per-day parts are compared as well, to say which part of the record
    // differs.
    const Competition &x = a.competition, &y = b.competition;
    if (ids(x.teams) != ids(y.teams)) keys += "teams: " + ids(x.teams) + "| " + ids(y.teams) + "\n";
    if (ids(x.anglers) != ids(y.anglers)) keys += "anglers: " + ids(x.anglers) + "| " + ids(y.anglers) + "\n";
    if (ids(x.heavyFish) != ids(y.heavyFish))
        keys += "heavy: " + ids(x.heavyFish) + "| " + ids(y.heavyFish) + "\n";
    for (std::size_t d = 0; d < x.days.size() && d < y.days.size(); ++d) {
        const CompetitionDay &p = x.days[d], &q = y.days[d];
        if (p.subZones != q.subZones) keys += "day " + std::to_string(p.day) + " subZones\n";
        if (p.catches != q.catches) keys += "day " + std::to_string(p.day) + " catches\n";
        if (p.anglerPenalties != q.anglerPenalties) keys += "day " + std::to_string(p.day) + " penalties\n";
        if (p.substitutes != q.substitutes)
            keys += "day " + std::to_string(p.day) + " substitutes " + (p.substitutes ? "set" : "none") +
                    "/" + (q.substitutes ? "set" : "none") + "\n";
        if (p.extra != q.extra) keys += "day extra\n";
    }
    if (x.drawOrder != y.drawOrder) keys += "drawOrder\n";
    // Only when nothing above was found, the first six operations of a JSON patch between the two
    // are shown, each cut to 300 characters.
    if (keys.empty()) {
        const Json patch = Json::diff(toJson(a), toJson(b));
        for (std::size_t i = 0; i < patch.size() && i < 6; ++i)
            keys += toJsonText(patch[i]).substr(0, 300) + "\n";
    }
    return keys;
}

// The record with each day's maps in key order. Their order is not carried by the entries:
// another computer holds a day's catches in the order it received them, so an undo brings back
// the values of a removed catch, not its place among the others.
CompetitionRecord keyOrdered(CompetitionRecord record) {
    // Copies the pairs, sorts them by key and rebuilds the map by appending, so the map's own type
    // and insertion order are kept.
    const auto sortMap = [](auto& map) {
        auto items = std::vector(map.begin(), map.end());
        std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::decay_t<decltype(map)> sorted;
        for (auto& [key, value] : items) sorted.append(key, value);
        map = std::move(sorted);
    };
    // The six per-day maps whose order the entries do not carry.
    for (CompetitionDay& day : record.competition.days) {
        sortMap(day.catches);
        sortMap(day.anglerPenalties);
        sortMap(day.teamPenalties);
        sortMap(day.teamBonus);
        sortMap(day.cardsDone);
        sortMap(day.acceptedChecks);
    }
    return record;
}

// A generated competition as the store gives it back: every piece read from its JSON.
CompetitionRecord championship(test::ChampionshipOptions options) {
    const CompetitionRecord made = test::makeChampionship(options);
    return *recordFromJson(recordToJson(made));
}

// Random edits of every kind over what the record holds now.
class EditMaker {
  public:
    explicit EditMaker(std::uint64_t seed) : random_(seed) {}

    Edit next(const CompetitionRecord& record) {
        const Competition& c = record.competition;
        // Picks a random element; callers check for an empty list first.
        const auto pick = [&](const auto& items) -> const auto& {
            return items[index(items.size())];
        };
        const int day = 1 + static_cast<int>(index(4));  // day 4 is never there
        const std::string anglerId = c.anglers.empty() ? "none" : pick(c.anglers).id;
        const std::string teamId = c.teams.empty() ? "none" : pick(c.teams).id;
        // index(25) gives 0 to 24. There is no case 21, so it falls to default with 25 and makes
        // or restores a draw, as do 21; catches take three chances in 25.
        switch (index(25)) {
            case 0:
            case 1:
            case 2:
                return edit::SetCatch{day, anglerId, groupOf(record),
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
                return edit::AddTeam{
                    Team{"team:new:" + std::to_string(counter_++), "New team", {}, Json::object()}};
            case 8:
                return edit::RenameTeam{teamId, "Renamed " + std::to_string(index(9))};
            case 9:
                return edit::RemoveTeam{teamId};
            case 10: {
                Angler angler;
                angler.id = "angler " + std::to_string(counter_++);  // ids may hold blanks
                angler.teamId = teamId;
                const char* zones[] = {"A", "B", "C"};
                // A null start zone one time in three, otherwise A, B or C.
                angler.startZone = index(3) ? OptionalNullable<std::string>(zones[index(3)])
                                            : OptionalNullable<std::string>::null();
                return edit::AddAngler{angler};
            }
            case 11: {
                // With no anglers, an edit naming one that does not exist.
                if (c.anglers.empty()) return edit::RemoveAngler{"none"};
                Angler angler = pick(c.anglers);
                angler.name = "Name " + std::to_string(index(9));
                // The flag is toggled though the edit names the name field.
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
                // The number of days becomes 2, 3 or 4.
                return edit::SetRule{"structure.days", static_cast<int>(2 + index(3))};
            case 18:
                return edit::SetRules{*builtInRuleSet(index(2) ? "safbaf-bank" : "safbaf-disabled")};
            case 19:
                return edit::AddHeavyFish{{"heavy " + std::to_string(counter_++), anglerId, "Carp", 3.5, {}}};
            case 20: {
                if (c.heavyFish.empty()) return edit::RemoveHeavyFish{"none"};
                HeavyFishEntry entry = pick(c.heavyFish);
                entry.weightKg += 1;
                return index(2) ? Edit(edit::SetHeavyFish{entry, "weightKg"})
                                : Edit(edit::RemoveHeavyFish{entry.id});
            }
            case 22:
            case 23: {
                // Mostly a card that is there, so that later edits have marks to open.
                const CompetitionDay* d = findDay(c, day);
                // Three times in four, a card the day holds.
                if (d && !d->subZones.empty() && index(4)) {
                    const SubZone& card = pick(d->subZones);
                    // Four times in five the card is marked, otherwise cleared.
                    return edit::SetCardDone{day, card.zone, card.index, index(5) != 0};
                }
                // Card B 1 to 3, which the day may not hold.
                return edit::SetCardDone{day, "B", static_cast<int>(1 + index(3)), true};
            }
            case 24:
                return edit::AcceptCheck{day, anglerId, index(2) ? "heavyDay" : "overBagLimit:yellowfish",
                                         static_cast<double>(index(20))};
            default: {
                if (!c.drawOrder) return edit::MakeDraw{random_()};
                return edit::RestoreDraw{*c.drawOrder};
            }
        }
    }

  private:
    // A count of 0 gives 0 rather than a modulo by zero.
    std::size_t index(std::size_t count) { return count == 0 ? 0 : random_() % count; }
    // A score-card column's group: one of the rules' groups, or none, or one the rules lack.
    std::string groupOf(const CompetitionRecord& record) {
        const std::vector<CatchGroup> groups = catchGroups(record.rules);
        const std::size_t choice = index(groups.size() + 2);
        if (choice < groups.size()) return groups[choice].id;
        return choice == groups.size() ? "" : "unknown";
    }

    // Seeded, so each seed repeats the same edits.
    std::mt19937_64 random_;
    int counter_ = 0;
};

TEST(EditHistory, EveryEditSavesExactlyTheEntriesItChangedAndUndoesExactlyItself) {
    for (std::uint64_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // Twelve seeds, each a five-team championship and sixty random edits.
        const CompetitionRecord start = championship({.teams = 5, .seed = seed});
        CompetitionRecord record = start;
        EditHistory history;
        EditMaker maker(seed);
        // Every state undo must pass through, starting with the first.
        std::vector<CompetitionRecord> states{record};
        for (int i = 0; i < 60; ++i) {
            const Edit edit = maker.next(record);
            SCOPED_TRACE("edit " + std::to_string(i) + ", variant " + std::to_string(edit.index()));
            const CompetitionRecord before = record;
            const ChangeList changes = history.apply(record, edit);
            // Ending typing after each edit makes every edit a step of its own.
            history.endTyping();
            EXPECT_EQ(byKey(changes), byKey(oracleChanges(before, record)));
            // The stored record takes the same entries and becomes the same record.
            CompetitionRecord stored = before;
            // The changes alone must turn the old record into the new one, as the store does.
            ASSERT_TRUE(patchRecord(stored, changes));
            EXPECT_TRUE(stored == record) << difference(stored, record);
            // Only an edit that changed something and that isUndoable accepts becomes a step,
            // matching what undo will walk back.
            if (!changes.empty() && isUndoable(edit)) states.push_back(record);
        }
        const CompetitionRecord end = record;
        // Walks back one step at a time to the first state; each undo's changes must patch the
        // record the same way.
        for (std::size_t i = states.size() - 1; i > 0; --i) {
            ASSERT_TRUE(history.canUndo());
            const CompetitionRecord before = record;
            const ChangeList changes = history.undo(record);
            ASSERT_TRUE(keyOrdered(record) == keyOrdered(states[i - 1]))
                << "undo to state " << i - 1 << ": " << difference(record, states[i - 1]);
            CompetitionRecord stored = before;
            ASSERT_TRUE(patchRecord(stored, changes));
            EXPECT_TRUE(stored == record) << difference(stored, record);
        }
        EXPECT_FALSE(history.canUndo());
        EXPECT_TRUE(keyOrdered(record) == keyOrdered(start)) << difference(record, start);
        while (history.canRedo()) history.redo(record);
        EXPECT_TRUE(keyOrdered(record) == keyOrdered(end)) << difference(record, end);
    }
}

TEST(EditHistory, KeystrokesInOneFieldAreOneStepUntilTheFieldIsLeft) {
    CompetitionRecord record = championship({.teams = 3});
    const CompetitionRecord start = record;
    // The first angler at a peg on day 1, named by his peg in the undo text.
    const Slot& slot = record.competition.days[0].subZones[0].slots[0];
    ASSERT_EQ(slot.kind, SlotKind::angler);
    const std::string angler = slot.anglerId;
    const std::string group = catchGroups(record.rules).front().id;
    const auto weight = [&](double kg) {
        return edit::SetCatch{1, angler, group, edit::CatchColumn::weight, kg};
    };
    EditHistory history;
    // Three keystrokes in the weight field make one step.
    for (double kg : {1.0, 12.0, 12.5}) history.apply(record, weight(kg));
    const CompetitionRecord typed = record;
    history.endTyping();
    // After endTyping, the same field begins a new step.
    history.apply(record, weight(7));
    history.apply(record, edit::RenameTeam{record.competition.teams.front().id, "A"});
    // The two renames merge into one step: the first undo takes both, the second the weight 7,
    // leaving the typed state.
    history.apply(record, edit::RenameTeam{record.competition.teams.front().id, "AB"});

    EXPECT_EQ(history.undoLabel().key, "editTeamName");
    history.undo(record);
    history.undo(record);
    EXPECT_TRUE(record == typed) << difference(record, typed);
    EXPECT_EQ(history.undoLabel().key, "editWeight");
    // The undo text names the peg and the day of the weight.
    EXPECT_EQ(history.undoLabel().values, (Json{{"peg", slot.peg}, {"day", 1}}));
    history.undo(record);
    EXPECT_TRUE(record == start) << difference(record, start);
    EXPECT_FALSE(history.canUndo());
}

TEST(EditHistory, AnUndoThatWouldReplaceAnotherScorersValueIsToldApart) {
    CompetitionRecord record = championship({.teams = 3});
    const Angler first = record.competition.anglers[0];
    const Angler second = record.competition.anglers[1];
    EditHistory history;
    const std::string group = catchGroups(record.rules).front().id;
    history.apply(record, edit::SetCatch{1, first.id, group, edit::CatchColumn::weight, 4});
    EXPECT_FALSE(history.undoReplacesOthers(record));
    // Another scorer changed an entry this step does not hold: undo takes back only its own.
    ASSERT_TRUE(patchRecord(record, {{"catch:1:" + second.id, Json{{"fish", 9}, {"weightKg", 9}}, {}, {}}}));
    EXPECT_FALSE(history.undoReplacesOthers(record));
    // Now the same entry.
    ASSERT_TRUE(patchRecord(record, {{"catch:1:" + first.id, Json{{"fish", 1}, {"weightKg", 6}}, {}, {}}}));
    // Now the step's own entry carries another value, which undo would replace.
    EXPECT_TRUE(history.undoReplacesOthers(record));
    history.undo(record);
    // Undo leaves the other angler's weight of 9 in place.
    EXPECT_EQ(record.competition.days[0].catches.find(second.id)->weightKg, 9);
    EXPECT_TRUE(history.redoReplacesOthers(record) == false);
}

TEST(EditHistory, ARemovedTeamComesBackInItsPlaceWithItsAnglers) {
    CompetitionRecord record = championship({.teams = 4});
    const CompetitionRecord start = record;
    EditHistory history;
    // The second team is removed first, then the first, so undo must restore both in order.
    history.apply(record, edit::RemoveTeam{record.competition.teams[1].id});
    history.apply(record, edit::RemoveTeam{record.competition.teams[0].id});
    history.apply(record, edit::AddTeam{Team{"late", "Late team", {}, Json::object()}});
    ASSERT_EQ(record.competition.teams.size(), 3u);
    history.undo(record);
    history.undo(record);
    history.undo(record);
    EXPECT_TRUE(record == start) << difference(record, start);
}

}  // namespace
}  // namespace vb
