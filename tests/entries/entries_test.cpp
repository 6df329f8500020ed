/*
 * Tests for the entries layer. toEntries flattens a CompetitionRecord into an ordered EntryMap of
 * JSON values under keys such as meta, team:<id> or catch:<day>:<id>. fromEntries rebuilds a
 * record from such a map, taking the id and updatedAt as arguments. diffEntries turns two maps
 * into a ChangeList, and applyChanges plays that list onto a copy of a map. List items carry an
 * `_o` order number, which a later toEntries call takes over from a previous flattening so that a
 * moved item is not seen as a change.
 */
#include "entries/entries.h"

#include <gtest/gtest.h>

namespace vb {
namespace {

// A record with something in every place that flattens, and unknown members at several levels.
CompetitionRecord fullRecord() {
    // Ids with a blank ("Team B") and with a colon ("a:b") exercise key building and splitting.
    // Members the model does not name (region, flag, affiliationNo, nickname, category,
    // substitutes, weather, sponsor) must survive the round trip.
    Json record = {
        {"id", "rec-1"},
        {"name", "Nasionaal"},
        {"createdAt", "2025-03-01T08:00:00.000Z"},
        {"updatedAt", "2025-03-02T08:00:00.000Z"},
        {"rules", builtInRuleSets().front().json()},
        {"competition",
         {{"name", "Nasionaal 2025"},
          {"section", "seniors"},
          {"division", "A"},
          {"level", "Nasionaal"},
          {"venue", "Strand"},
          {"dates", "1-3 Maart"},
          {"organisers", {"Jan", "Sarie"}},
          {"officials", {{{"role", "chief"}, {"name", "Koos"}}}},
          {"teams",
           {{{"id", "Team B"}, {"name", "Gauteng B"}},
            {{"id", "a:b"}, {"name", "Colon"}, {"region", "Wes"}, {"flag", "groen"}}}},
          {"anglers",
           {{{"id", "1"},
             {"name", "Piet"},
             {"teamId", "Team B"},
             {"startZone", "A"},
             {"helperRating", nullptr},
             {"nominated", false}},
            {{"id", "2"},
             {"name", "Sannie"},
             {"teamId", "a:b"},
             {"startZone", nullptr},
             {"affiliationNo", 77},
             {"helperRating", 2},
             {"category", 1},
             {"nominated", true},
             {"nickname", "San"}}}},
          {"days",
           {{{"day", 1},
             {"subZones",
              {{{"zone", "A"},
                {"index", 1},
                {"slots",
                 {{{"kind", "angler"}, {"peg", "A1"}, {"anglerId", "1"}},
                  {{"kind", "empty"}, {"peg", "A2"}}}}}}},
             {"catches", {{"1", {{"fish", 3}, {"weightKg", 4.25}}}, {"2", {{"fish", 0}, {"weightKg", 0.1}}}}},
             {"anglerPenalties", {{"1", 2}}},
             {"teamPenalties", {{"Team B", 0.5}}},
             {"teamBonus", {{"a:b", true}}},
             {"substitutes", {{"1", "2"}}},
             {"weather", "wind"}},
            {{"day", 2},
             {"subZones", Json::array()},
             {"catches", {{"2", {{"fish", 1}, {"weightKg", 1.5}}}}},
             {"anglerPenalties", Json::object()},
             {"teamPenalties", Json::object()},
             {"teamBonus", Json::object()}}}},
          {"drawOrder", {{{"A", {"Team B", ""}}}, Json::object()}},
          {"heavyFish", {{{"id", "h1"}, {"anglerId", "2"}, {"species", "Kabeljou"}, {"weightKg", 9.5}}}},
          {"publish", {{"slug", "nasionaal"}, {"publishedAt", "2025-03-02T09:00:00.000Z"}}},
          {"sponsor", "Hengel & Kie"}}},
    };
    // EXPECT_TRUE is used instead of ASSERT_TRUE because gtest's ASSERT macros can only be used in
    // functions returning void.
    auto parsed = recordFromJson(record);
    EXPECT_TRUE(parsed) << parsed.error();
    return *parsed;
}

// The smallest record of the example: one team T, one angler 1234, one day with a catch.
CompetitionRecord exampleRecord() {
    const RuleSet& rules = builtInRuleSets().front();
    CompetitionRecord record = createRecord("Voorbeeld", rules, createCompetition("Voorbeeld", rules));
    record.competition.days.resize(1);
    record.competition.teams.push_back({"T", "Span", "", Json::object()});
    Angler angler;
    angler.id = "1234";
    angler.teamId = "T";
    record.competition.anglers.push_back(angler);
    // The optional third member and the empty object add nothing to the flattened catch, which
    // test ExampleFlattensToItsKeysWithOrderZero shows as exactly {"fish":2,"weightKg":3.5}.
    record.competition.days[0].catches.set("1234", {2, 3.5, std::nullopt, Json::object()});
    return record;
}

// Keys come back in the map's own order, which the tests treat as insertion order.
std::vector<std::string> keysOf(const EntryMap& map) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : map) keys.push_back(key);
    return keys;
}

// Comparing JSON text makes a failing assertion print both records in readable form. "none" stands
// for an empty optional, so a failed rebuild never equals a record's text.
std::string jsonOf(const std::optional<CompetitionRecord>& record) {
    return record ? toJsonText(recordToJson(*record)) : "none";
}

// Expected order: meta, rules, then teams, then anglers, then each day header followed by that
// day's catches. The first item of each list gets `_o` 0.
TEST(Entries, ExampleFlattensToItsKeysWithOrderZero) {
    EntryMap map = toEntries(exampleRecord());
    EXPECT_EQ(keysOf(map),
              (std::vector<std::string>{"meta", "rules", "team:T", "angler:1234", "day:1", "catch:1:1234"}));
    EXPECT_EQ((*map.find("team:T"))["_o"], 0);
    EXPECT_EQ((*map.find("angler:1234"))["_o"], 0);
    EXPECT_EQ(toJsonText(*map.find("catch:1:1234")), R"({"fish":2,"weightKg":3.5})");
}

// Order: meta, rules, draw, teams, anglers, heavy fish, then for each day its header, catches,
// angler penalties (pen), team penalties (tpen) and bonuses. An id keeps its colons, as in
// team:a:b and bonus:1:a:b.
TEST(Entries, FullRecordFlattensInOrderAndRebuildsUnchanged) {
    CompetitionRecord record = fullRecord();
    EntryMap map = toEntries(record);
    EXPECT_EQ(keysOf(map),
              (std::vector<std::string>{"meta", "rules", "draw", "team:Team B", "team:a:b", "angler:1",
                                        "angler:2", "heavy:h1", "day:1", "catch:1:1", "catch:1:2", "pen:1:1",
                                        "tpen:1:Team B", "bonus:1:a:b", "day:2", "catch:2:2"}));
    // meta holds the body's own members, unknown ones included, and none of the lists.
    EXPECT_EQ(
        toJsonText((*map.find("meta"))["competition"]),
        R"({"name":"Nasionaal 2025","section":"seniors","division":"A","level":"Nasionaal","venue":"Strand",)"
        R"("dates":"1-3 Maart","organisers":["Jan","Sarie"],)"
        R"("officials":[{"role":"chief","name":"Koos"}],)"
        R"("publish":{"slug":"nasionaal","publishedAt":"2025-03-02T09:00:00.000Z"},"sponsor":"Hengel & Kie"})");
    // The day entry keeps its number, its sub-zones and its unknown members (substitutes,
    // weather), but not the catch and penalty maps, which become separate entries.
    EXPECT_EQ(toJsonText(*map.find("day:1")),
              toJsonText(Json{{"day", 1},
                              {"subZones", toJson(record.competition.days[0]).at("subZones")},
                              {"substitutes", {{"1", "2"}}},
                              {"weather", "wind"}}));
    // Each list is numbered from 0 on its own in a first flattening: the second angler gets 1, and
    // the only heavy fish gets 0.
    EXPECT_EQ((*map.find("angler:2"))["_o"], 1);
    EXPECT_EQ((*map.find("heavy:h1"))["_o"], 0);

    // The record's id and updatedAt are not in the entries, so they are passed back in. The
    // rebuilt record's JSON must then equal the original's exactly.
    EXPECT_EQ(jsonOf(fromEntries(record.id, map, record.updatedAt)), jsonOf(record));
}

// With no draw and no heavy fish, no draw entry and no heavy entry exist, and the rebuild must not
// invent an empty draw or an empty heavyFish list.
TEST(Entries, RebuildDropsEmptyHeavyFishAndAbsentDraw) {
    CompetitionRecord record = exampleRecord();
    record.competition.drawOrder.reset();
    auto rebuilt = fromEntries(record.id, toEntries(record), record.updatedAt);
    ASSERT_TRUE(rebuilt);
    EXPECT_FALSE(rebuilt->competition.drawOrder);
    // An empty heavy fish list is left out of the competition's JSON rather than written as an
    // empty array.
    EXPECT_EQ(toJson(rebuilt->competition).contains("heavyFish"), false);
    EXPECT_EQ(jsonOf(rebuilt), jsonOf(record));
}

// Items already in the previous map keep their `_o`. New items are numbered after the largest
// previous number, with teams handled before anglers on one counter. Here the largest is 1, so the
// new team gets 2 and angler 3 gets 3, even though angler 3 sits first in the list.
TEST(Entries, OrderNumbersAgainstAPreviousFlattening) {
    CompetitionRecord record = fullRecord();
    EntryMap previous = toEntries(record);  // teams 0 1, anglers 0 1, heavy 0: largest is 1

    Competition& c = record.competition;
    // After the swap a:b is at index 0 but keeps `_o` 1 from the previous map.
    std::swap(c.teams[0], c.teams[1]);  // a move alone keeps both numbers
    c.teams.push_back({"new team", "Nuut", "", Json::object()});
    Angler added;
    added.id = "3";
    c.anglers.insert(c.anglers.begin(), added);
    EntryMap next = toEntries(record, previous);
    EXPECT_EQ((*next.find("team:a:b"))["_o"], 1);
    EXPECT_EQ((*next.find("team:Team B"))["_o"], 0);
    EXPECT_EQ((*next.find("team:new team"))["_o"], 2);  // teams first, then anglers, one counter
    EXPECT_EQ((*next.find("angler:3"))["_o"], 3);
    EXPECT_EQ((*next.find("angler:1"))["_o"], 0);

    // Rebuilding follows the numbers, not the positions the record had.
    auto rebuilt = fromEntries(record.id, next, record.updatedAt);
    ASSERT_TRUE(rebuilt);
    std::vector<std::string> teams, anglers;
    for (const auto& t : rebuilt->competition.teams) teams.push_back(t.id);
    for (const auto& a : rebuilt->competition.anglers) anglers.push_back(a.id);
    EXPECT_EQ(teams, (std::vector<std::string>{"Team B", "a:b", "new team"}));
    EXPECT_EQ(anglers, (std::vector<std::string>{"1", "2", "3"}));

    // The only changes are the two new items: moves are no change.
    ChangeList changes = diffEntries(previous, next);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].key, "team:new team");
    EXPECT_EQ(changes[1].key, "angler:3");
}

TEST(Entries, DiffFindsExactlyTheChangedEntries) {
    CompetitionRecord record = fullRecord();
    EntryMap base = toEntries(record);
    // A map compared with itself gives no changes.
    EXPECT_TRUE(diffEntries(base, base).empty());

    CompetitionRecord edited = record;
    edited.competition.days[1].catches.set("2", {1, 1.75, std::nullopt, Json::object()});
    // Only the edited catch shows up, carrying its new value. Passing base as the previous map
    // keeps the order numbers stable.
    EXPECT_EQ(diffEntries(base, toEntries(edited, base)),
              (ChangeList{{"catch:2:2", {{"fish", 1}, {"weightKg", 1.75}}, {}, {}}}));

    // Removing a team: one deletion; its angler's entry is untouched.
    CompetitionRecord removed = record;
    removed.competition.teams.erase(removed.competition.teams.begin());
    // The removed team shows as its key with a null value. angler:1 still names Team B and is not
    // touched, because entries are independent of one another.
    EXPECT_EQ(diffEntries(base, toEntries(removed, base)), (ChangeList{{"team:Team B", nullptr, {}, {}}}));
}

// Flattening one record after another edit by edit: every edited piece shows, whatever the
// flattenings before it were.
TEST(Entries, RepeatedFlatteningFollowsEveryEdit) {
    CompetitionRecord record = fullRecord();
    EntryMap base = toEntries(record);
    toEntries(exampleRecord());  // another record in between

    CompetitionRecord edited = record;
    edited.competition.venue = "Baai";
    edited.rules.set("name", "Eie reëls");
    // The peg inside a sub-zone and the dropped substitutes both live in the day header, so
    // together they give the single change day:1.
    edited.competition.days[0].subZones[0].slots[1].peg = "A9";
    edited.competition.days[0].substitutes.reset();
    edited.competition.drawOrder->at(1).set("B", {"a:b"});
    // Together with the venue (meta), the rule name (rules) and the draw, this gives five changed
    // keys, each listed once in map order.
    edited.competition.anglers[0].nominated = true;
    std::vector<std::string> keys;
    for (const auto& change : diffEntries(base, toEntries(edited, base))) keys.push_back(change.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"meta", "rules", "draw", "angler:1", "day:1"}));

    // Back to the original: the same values as the first flattening.
    EntryMap again = toEntries(record);
    EXPECT_TRUE(diffEntries(base, again).empty());
    // Flattening the original again gives the same values in the same order as the first time.
    EXPECT_EQ(toJsonText(toJson(again)), toJsonText(toJson(base)));
    // The edited flattening, numbered against base, must rebuild the edited record exactly.
    EXPECT_EQ(jsonOf(fromEntries(record.id, toEntries(edited, base), record.updatedAt)), jsonOf(edited));
}

TEST(Entries, MemberOrderWholeFloatsAndOrderNumbersAreNoChange) {
    EntryMap base, next;
    base.set("team:T", Json{{"id", "T"}, {"name", "A"}, {"_o", 0}});
    next.set("team:T", Json{{"_o", 5}, {"name", "A"}, {"id", "T"}});
    base.set("catch:1:a", Json{{"fish", 1}, {"weightKg", 2}});
    next.set("catch:1:a", Json{{"weightKg", 2.0}, {"fish", 1.0}});
    base.set("meta", Json{{"nested", {{"a", 1}, {"b", 2}}}});
    next.set("meta", Json{{"nested", {{"b", 2}, {"a", 1}}}});
    EXPECT_TRUE(diffEntries(base, next).empty());
    // Only a top-level `_o` is ignored.
    next.set("meta", Json{{"nested", {{"b", 2}, {"a", 1}, {"_o", 1}}}});
    EXPECT_EQ(diffEntries(base, next).size(), 1u);
}

// applyChanges leaves its input map as it was and works on a copy. The trace from a,b,c: drop b
// gives a,c; add d gives a,c,d; a=10 stays in place; drop c gives a,d; c=30 is appended, giving
// a,d,c; dropping the absent x does nothing; d=40 stays in place. The result is a,d,c.
TEST(Entries, ApplyChangesCopiesAndAppliesInOrder) {
    EntryMap map;
    map.set("a", 1);
    map.set("b", 2);
    map.set("c", 3);
    const EntryMap before = map;
    EntryMap result = applyChanges(map, {{"b", nullptr, {}, {}},
                                         {"d", 4, {}, {}},
                                         {"a", 10, {}, {}},
                                         {"c", nullptr, {}, {}},
                                         {"c", 30, {}, {}},
                                         {"x", nullptr, {}, {}},
                                         {"d", 40, {}, {}}});
    EXPECT_EQ(map, before);
    EXPECT_EQ(toJsonText(toJson(result)), R"({"a":10,"d":40,"c":30})");

    // Applying a diff gives the new map's content.
    CompetitionRecord record = fullRecord();
    EntryMap base = toEntries(record);
    CompetitionRecord edited = record;
    // One angler removed and one bonus changed. Applying the diff to base must give a map that
    // diffs as empty against next and rebuilds to the edited record.
    edited.competition.anglers.pop_back();
    edited.competition.days[0].teamBonus.set("Team B", false);
    EntryMap next = toEntries(edited, base);
    EntryMap applied = applyChanges(base, diffEntries(base, next));
    EXPECT_TRUE(diffEntries(applied, next).empty());
    EXPECT_EQ(jsonOf(fromEntries(record.id, applied, record.updatedAt)), jsonOf(edited));
}

// As the cases show, the part before the first colon is the kind. For team, angler, heavy, day and
// rs, the rest of the key, colons included, is the first part. catch, pen and bonus split once
// more, and their second part keeps any further colons. Missing parts are empty strings.
TEST(Entries, SplitEntryKey) {
    struct Case {
        std::string key;
        EntryKey parts;
    };
    const Case cases[] = {
        {"meta", {"meta", "", ""}},
        {"team:a:b c", {"team", "a:b c", ""}},
        {"angler:1234", {"angler", "1234", ""}},
        {"heavy:", {"heavy", "", ""}},
        {"day:2", {"day", "2", ""}},
        {"catch:1:1234", {"catch", "1", "1234"}},
        {"bonus:3:Team:X", {"bonus", "3", "Team:X"}},
        {"pen:1", {"pen", "1", ""}},
        {"rs:safbaf-bank", {"rs", "safbaf-bank", ""}},
        {"", {"", "", ""}},
    };
    for (const auto& c : cases) EXPECT_EQ(splitEntryKey(c.key), c.parts) << c.key;
}

// fromEntries gives nothing without both meta and rules. With just those two it gives a
// competition with no teams, anglers or days, and the id and updatedAt are taken from the
// arguments.
TEST(Entries, MapsWithoutMetaOrRulesGiveNothingAndMinimalMapsAnEmptyCompetition) {
    EntryMap full = toEntries(exampleRecord());
    EntryMap deletedOnly;
    deletedOnly.set("deleted", true);
    EXPECT_EQ(fromEntries("x", deletedOnly, "t"), std::nullopt);
    EntryMap noRules = full;
    noRules.erase("rules");
    EXPECT_EQ(fromEntries("x", noRules, "t"), std::nullopt);

    EntryMap minimal;
    minimal.set("meta", *full.find("meta"));
    minimal.set("rules", *full.find("rules"));
    auto rebuilt = fromEntries("x", minimal, "2025-05-05T00:00:00.000Z");
    ASSERT_TRUE(rebuilt);
    EXPECT_EQ(rebuilt->id, "x");
    EXPECT_EQ(rebuilt->updatedAt, "2025-05-05T00:00:00.000Z");
    EXPECT_TRUE(rebuilt->competition.teams.empty());
    EXPECT_TRUE(rebuilt->competition.anglers.empty());
    EXPECT_TRUE(rebuilt->competition.days.empty());
}

// Server replies are untrusted: entries that cannot be read are left out, the rest rebuilds.
TEST(Entries, HostileEntriesAreLeftOut) {
    EntryMap map = toEntries(exampleRecord());
    map.set("team:bad", "not an object");
    map.set("team:typed", Json{{"id", 5}, {"name", "X"}});
    map.set("angler:weird", Json{{"id", "weird"},
                                 {"name", "W"},
                                 {"teamId", nullptr},
                                 {"nominated", false},
                                 {"helperRating", nullptr},
                                 {"_o", "first"}});
    map.set("catch:1:bad", Json{{"fish", "many"}, {"weightKg", 1}});
    map.set("catch:x:1234", Json{{"fish", 1}, {"weightKg", 1}});
    map.set("catch:0:1234", Json{{"fish", 1}, {"weightKg", 1}});
    map.set("catch:99999999999999999999:1234", Json{{"fish", 1}, {"weightKg", 1}});
    map.set("pen:1:a", "lots");
    map.set("bonus:1:T", 1);
    map.set("day:2", Json::array());
    map.set("day:3", Json{{"subZones", "none"}});
    map.set("catch:4:1234", Json{{"fish", 2}, {"weightKg", 0.5}});  // a day without its day entry
    map.set("draw", Json{{"A", "B"}});
    map.set("something:else", Json::object());
    auto rebuilt = fromEntries("x", map, "t");
    ASSERT_TRUE(rebuilt);
    const Competition& c = rebuilt->competition;
    std::vector<std::string> teams, anglers, days;
    for (const auto& t : c.teams) teams.push_back(t.id);
    for (const auto& a : c.anglers) anglers.push_back(a.id);
    for (const auto& d : c.days)
        days.push_back(std::to_string(d.day) + ":" + std::to_string(d.catches.size()));
    EXPECT_EQ(teams, std::vector<std::string>{"T"});
    EXPECT_EQ(anglers, (std::vector<std::string>{"1234", "weird"}));  // a missing number counts as 0
    EXPECT_EQ(days, (std::vector<std::string>{"1:1", "4:1"}));
    EXPECT_TRUE(c.days[0].anglerPenalties.empty());
    EXPECT_TRUE(c.days[0].teamBonus.empty());
    EXPECT_FALSE(c.drawOrder);

    // A meta that is not a readable header leaves nothing to rebuild.
    for (const Json& meta : {Json("meta"), Json{{"name", 1}, {"createdAt", "t"}},
                             Json{{"name", "n"}, {"createdAt", "t"}, {"competition", {{"venue", 5}}}}}) {
        map.set("meta", meta);
        EXPECT_EQ(fromEntries("x", map, "t"), std::nullopt) << toJsonText(meta);
    }
}

// A non-object is refused. Null members are dropped and the other keys keep their order. erase
// reports whether it removed anything, and find returns a pointer to the stored value itself.
TEST(Entries, EntryMapJson) {
    EXPECT_EQ(entryMapFromJson(Json::array()), std::nullopt);
    auto map = entryMapFromJson(Json{{"b", 1}, {"gone", nullptr}, {"a", {{"x", true}}}});
    ASSERT_TRUE(map);
    EXPECT_EQ(keysOf(*map), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(toJsonText(toJson(*map)), R"({"b":1,"a":{"x":true}})");
    EXPECT_TRUE(map->erase("b"));
    EXPECT_FALSE(map->erase("b"));
    EXPECT_EQ(map->find("a"), &(*map->begin()).second);
}

}  // namespace
}  // namespace vb
