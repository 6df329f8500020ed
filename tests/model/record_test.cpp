/*
 * Tests the competition record model. Reading text or JSON into a CompetitionRecord reports the
 * first bad member with its path, and writing it back gives the same text, keeping unknown
 * members, the difference between absent and null, and map insertion order. The tests also cover
 * functions built on the record: deriving each day's draw order from peg order, normaliseRecord,
 * creating competitions and records, hasCatches and isReserve. Most tests start from the
 * kFullRecord fixture and change a copy of it.
 */
#include "model/record.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

namespace vb {
namespace {

// Every record type, unknown members at every level (after the known ones, as they are
// written back), absent vs null start zones and categories, maps in a non-sorted order.
const char* kFullRecord =
    R"({"id":"r1","name":"Nasionale","createdAt":"2025-03-01T08:15:00.000Z","updatedAt":"2025-03-02T09:00:00.000Z",)"
    R"("rules":{"schemaVersion":1,"id":"x","name":"X","structure":{"zones":["A","B"],"maxSubZoneSize":7,)"
    R"("zoneShiftPerDay":1},"catch":{"groups":[],"species":[]},"mystery":{"k":1}},)"
    R"("competition":{"name":"Nasionale","section":"masters","division":"B","level":"Klub","venue":"Vaal",)"
    R"("dates":"1-3 Mar","timeZone":"Africa/Windhoek","organisers":["Piet","Sarie"],"officials":[{"role":"chief","name":"Jan","o":1}],)"
    R"("teams":[{"id":"t1","name":"Gauteng A","region":"Gauteng","t":true},{"id":"t2","name":"Vrystaat"}],)"
    R"("anglers":[)"
    R"({"id":"a1","name":"Koos","teamId":"t1","startZone":"A","affiliationNo":1234,"helperRating":2,"category":3,"nominated":true,"x":[1]},)"
    R"({"id":"a2","name":"","teamId":null,"startZone":null,"helperRating":null,"category":null,"nominated":false},)"
    R"({"id":"a3","name":"Old","teamId":"t2","helperRating":1.5,"nominated":false}],)"
    R"("days":[{"day":1,"subZones":[{"zone":"A","index":1,"slots":[)"
    R"({"kind":"angler","peg":"A1","anglerId":"a1","s":0},{"kind":"empty","peg":"A2"},)"
    R"({"kind":"filler","peg":"x@A1","sourcePeg":"A1"}],"z":"zz"}],)"
    R"("catches":{"a3":{"fish":2,"weightKg":1.25},"a1":{"fish":3,"weightKg":0.30000000000000004,)"
    R"("groups":{"other":{"fish":1,"weightKg":0.1,"g":1},"yellowfish":{"fish":2,"weightKg":0.2}},"c":"c"}},)"
    R"("anglerPenalties":{"a3":1,"a1":0.5},"teamPenalties":{"t2":2},"teamBonus":{"t2":true,"t1":false},)"
    R"("substitutes":{"a1":"a2"},"d":null}],)"
    R"("drawOrder":[{"B":["t2",""],"A":["t1","t2"]}],)"
    R"("heavyFish":[{"id":"h1","anglerId":"a1","species":"Karp","weightKg":12.5,"h":2}],)"
    R"("publish":{"slug":"nasionale-2025","publishedAt":"2025-03-03T10:00:00.000Z","p":{}},"extraC":1},)"
    R"("extraR":"kept"})";

// A failed read is reported through EXPECT_TRUE and an empty record is returned instead of
// dereferencing the error, so the test goes on and fails on its later checks.
CompetitionRecord mustRead(const std::string& text) {
    auto record = recordFromText(text);
    EXPECT_TRUE(record) << record.error();
    return record ? *record : CompetitionRecord{};
}

TEST(RecordJson, RoundTripKeepsEveryMemberAbsentVsNullAndMapOrder) {
    CompetitionRecord record = mustRead(kFullRecord);
    // Byte-for-byte equality shows that numbers such as 0.30000000000000004 are not rounded on
    // read, that maps keep "a3" ahead of "a1", and that unknown members come back after the known
    // ones.
    EXPECT_EQ(toJsonText(recordToJson(record)), kFullRecord);

    const Competition& c = record.competition;
    // anglers[1] writes startZone as null and anglers[2] leaves it out; OptionalNullable keeps the
    // two apart after reading.
    EXPECT_TRUE(c.anglers[1].startZone.isNull());
    EXPECT_TRUE(c.anglers[2].startZone.isAbsent());
    EXPECT_TRUE(c.anglers[1].category.isNull());
    EXPECT_TRUE(c.anglers[2].category.isAbsent());
    EXPECT_EQ(*c.anglers[0].category.get(), 3);
    EXPECT_EQ(c.days[0].catches.begin()->first, "a3");
    EXPECT_EQ(c.days[0].subZones[0].slots[2].kind, SlotKind::filler);
    EXPECT_EQ(c.drawOrder->at(0).begin()->first, "B");
    EXPECT_EQ(record.rules.json()["mystery"]["k"], 1);
    EXPECT_EQ(timeZoneOf(c), "Africa/Windhoek");
    EXPECT_EQ(timeZoneOf(Competition{}), "Africa/Johannesburg");  // absent: where most are fished
}

TEST(RecordJson, OptionalMembersAreLeftOutWhenEmptyAndNullReadsAsAbsent) {
    CompetitionRecord record = mustRead(
        R"({"id":"r","name":"n","createdAt":"","updatedAt":"","rules":{},"competition":{"name":"n","venue":null,"timeZone":"",)"
        R"("section":"","organisers":[],"officials":null,"teams":[],"anglers":[],"days":[{"day":2.0,"catches":{"a":{"fish":3.0,"weightKg":1}}}],)"
        R"("heavyFish":[],"publish":null,"drawOrder":null}})");
    // Null members and empty optional text or lists (venue, timeZone "", section "", organisers,
    // officials, heavyFish, publish, drawOrder) are left out on write. teams and anglers are
    // written even when empty. A day gains an empty subZones list and empty penalty and bonus
    // maps. 2.0 and 3.0 print as whole numbers.
    EXPECT_EQ(
        toJsonText(recordToJson(record)),
        R"({"id":"r","name":"n","createdAt":"","updatedAt":"","rules":{},"competition":{"name":"n","teams":[],)"
        R"("anglers":[],"days":[{"day":2,"subZones":[],"catches":{"a":{"fish":3,"weightKg":1}},)"
        R"("anglerPenalties":{},"teamPenalties":{},"teamBonus":{}}]}})");
}

// Each case overwrites one JSON pointer in a copy of the fixture and expects a dotted path, with
// list indices in brackets and map keys after dots. A whole number too large for a fish count gets
// its own "in range" message.
TEST(RecordJson, WrongMemberTypesNameThePath) {
    struct Case {
        const char* pointer;
        Json value;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"/competition/anglers/0/teamId", 5, "competition.anglers[0].teamId: expected text or null"},
        {"/competition/anglers/1/affiliationNo", 1.5,
         "competition.anglers[1].affiliationNo: expected a whole number"},
        {"/competition/anglers/1/affiliationNo", 1e300,
         "competition.anglers[1].affiliationNo: expected a whole number"},
        {"/competition/anglers/0/nominated", "yes",
         "competition.anglers[0].nominated: expected true or false"},
        {"/competition/days/0/catches/a1/fish", 2.5,
         "competition.days[0].catches.a1.fish: expected a whole number"},
        {"/competition/days/0/catches/a1/fish", 1e10,
         "competition.days[0].catches.a1.fish: expected a whole number in range"},
        {"/competition/days/0/catches/a1/groups/other/weightKg", "1",
         "competition.days[0].catches.a1.groups.other.weightKg: expected a number"},
        {"/competition/days/0/subZones/0/slots/1/kind", "boat",
         "competition.days[0].subZones[0].slots[1].kind: expected angler, empty or filler"},
        {"/competition/days/0/subZones/0/slots/0", Json::parse(R"({"peg":"A1"})"),
         "competition.days[0].subZones[0].slots[0].kind: expected angler, empty or filler"},
        {"/competition/days/0/teamBonus/t1", 1, "competition.days[0].teamBonus.t1: expected true or false"},
        {"/competition/days/0/day", nullptr, "competition.days[0].day: expected a whole number"},
        {"/competition/drawOrder/0/A/1", 3, "competition.drawOrder[0].A[1]: expected text"},
        {"/competition/teams", Json::object(), "competition.teams: expected a list"},
        {"/competition/timeZone", 2, "competition.timeZone: expected text"},
        {"/competition/heavyFish/0", "h", "competition.heavyFish[0]: expected an object"},
        {"/rules", Json::array(), "rules: expected an object"},
        {"/competition", nullptr, "competition: expected an object"},
    };
    const Json full = Json::parse(kFullRecord);
    for (const auto& c : cases) {
        Json broken = full;
        // Each case starts from a fresh copy of the fixture, so only one member is broken at a
        // time.
        broken[Json::json_pointer(c.pointer)] = c.value;
        auto record = recordFromJson(broken);
        ASSERT_FALSE(record) << c.pointer;
        EXPECT_EQ(record.error(), c.error);
    }
    // A missing competition gives the same message as a null one.
    Json noCompetition = full;
    noCompetition.erase("competition");
    EXPECT_EQ(recordFromJson(noCompetition).error(), "competition: expected an object");
    // When the top-level value itself is wrong, its path is named "value".
    EXPECT_EQ(recordFromJson(Json::array()).error(), "value: expected an object");
    EXPECT_THAT(recordFromText("{\"id\":").error(), ::testing::StartsWith("not valid JSON"));
}

// Single-value readers report paths relative to the value read, as in "id: expected text".
TEST(RecordJson, PerTypeReadersServeSingleValues) {
    auto angler = fromJson<Angler>(
        Json::parse(R"({"id":"7","name":"N","teamId":"T","startZone":"B","nominated":false})"));
    ASSERT_TRUE(angler);
    // helperRating, absent on input, is written back as null, while a missing category is not
    // written at all.
    EXPECT_EQ(toJsonText(toJson(*angler)),
              R"({"id":"7","name":"N","teamId":"T","startZone":"B","helperRating":null,"nominated":false})");
    // -0.0 fish reads as 0, and the smallest positive double weight survives unchanged.
    auto entry = fromJson<CatchEntry>(Json::parse(R"({"fish":-0.0,"weightKg":5e-324})"));
    ASSERT_TRUE(entry);
    EXPECT_EQ(toJsonText(toJson(*entry)), R"({"fish":0,"weightKg":5e-324})");
    EXPECT_EQ(fromJson<Team>(Json::parse(R"({"id":1})")).error(), "id: expected text");
}

// The added t3 has no angler in zone A or zone B. The fixture's first zone A sub-zone, followed by
// the two added sub-zones, is traced below.
TEST(DeriveDrawOrder, TeamsInPegOrderAndEmptyPegsGoToMissingTeams) {
    Competition c = mustRead(kFullRecord).competition;
    c.teams.push_back({"t3", "Kaap", "", {}});
    // Zone A: a1 (t1), empty, filler; zone B: unknown angler, empty, a3 (t2), empty.
    c.days[0].subZones.push_back({"B",
                                  1,
                                  {{SlotKind::angler, "B1", "ghost", "", {}},
                                   {SlotKind::empty, "B2", "", "", {}},
                                   {SlotKind::angler, "B3", "a3", "", {}},
                                   {SlotKind::empty, "B4", "", "", {}}},
                                  {}});
    c.days[0].subZones.push_back({"A", 2, {{SlotKind::empty, "A3", "", "", {}}}, {}});
    CompetitionDay empty;
    empty.day = 2;
    c.days.push_back(empty);

    // Zone A: a1 gives t1, the empty A2 takes the first team with no angler in A (t2), the filler
    // is skipped, and A3 takes t3. Zone B: the unknown angler and B2 take the teams with no angler
    // in B in team order (t1, t3), a3 gives t2, and B4 gets "" once those teams run out. Day 2 has
    // no sub-zones and yields an empty map.
    auto orders = deriveDrawOrder(c);
    ASSERT_EQ(orders.size(), 2u);
    EXPECT_EQ(toJsonText(toJson(orders[0])), R"({"A":["t1","t2","t3"],"B":["t1","t3","t2",""]})");
    EXPECT_TRUE(orders[1].empty());
}

// The draw order is cleared so that normalising fills it. a1's start zone is cleared so that it
// gets filled from the zone of a1's day-1 slot.
TEST(NormaliseRecord, FillsStartZonesAndDrawOrderOnlyWithoutADrawOrder) {
    CompetitionRecord record = mustRead(kFullRecord);
    record.competition.drawOrder.reset();
    record.competition.anglers[0].startZone = {};  // a1 sits on A1 on day 1
    Angler absent;
    absent.id = "a4";
    absent.teamId = "t2";
    record.competition.anglers.push_back(absent);  // no slot on day 1

    CompetitionRecord normalised = normaliseRecord(record);
    const auto& anglers = normalised.competition.anglers;
    EXPECT_EQ(*anglers[0].startZone.get(), "A");
    EXPECT_TRUE(anglers[1].startZone.isNull());  // already null: kept
    // An absent start zone with no day-1 slot becomes null rather than staying absent.
    EXPECT_TRUE(anglers[2].startZone.isNull());  // a3 has no slot on day 1
    EXPECT_TRUE(anglers[3].startZone.isNull());
    ASSERT_TRUE(normalised.competition.drawOrder);
    // Only t1 and t2 exist here, so the empty A2 peg takes t2 and the filler adds nothing.
    EXPECT_EQ(toJsonText(toJson(normalised.competition.drawOrder->at(0))), R"({"A":["t1","t2"]})");

    // With a draw order the anglers stay as they are, even without start zones.
    CompetitionRecord withOrder = mustRead(kFullRecord);
    EXPECT_EQ(normaliseRecord(withOrder), withOrder);

    // Without sub-zones nothing changes either.
    CompetitionRecord noSubZones = record;
    noSubZones.competition.days[0].subZones.clear();
    // Without sub-zones nothing is derived, so even the cleared draw order stays absent.
    EXPECT_EQ(normaliseRecord(noSubZones).competition, noSubZones.competition);
}

// The old subZoneSize member is dropped and the missing zoneShiftPerDay comes back as 2.
// maxSubZoneSize keeps its 7 and stays ahead of zoneShiftPerDay.
TEST(NormaliseRecord, UpgradesOldRules) {
    CompetitionRecord record = mustRead(kFullRecord);
    record.rules.remove("structure.zoneShiftPerDay");
    record.rules.set("structure.subZoneSize", 4);
    CompetitionRecord normalised = normaliseRecord(record);
    EXPECT_EQ(toJsonText(*normalised.rules.find("structure")),
              R"({"zones":["A","B"],"maxSubZoneSize":7,"zoneShiftPerDay":2})");
}

TEST(CreateRecord, NewCompetitionHasEmptyDaysAndNoDraw) {
    const RuleSet& rules = *builtInRuleSet("safbaf-bank");
    // The empty division is left out of the output, and three empty days are created with no
    // sub-zones, so no draw exists yet.
    Competition c = createCompetition("Kampioenskappe", rules, {"masters", "", "Klub"});
    EXPECT_EQ(
        toJsonText(toJson(c)),
        R"({"name":"Kampioenskappe","section":"masters","level":"Klub","teams":[],"anglers":[],"days":[)"
        R"({"day":1,"subZones":[],"catches":{},"anglerPenalties":{},"teamPenalties":{},"teamBonus":{}},)"
        R"({"day":2,"subZones":[],"catches":{},"anglerPenalties":{},"teamPenalties":{},"teamBonus":{}},)"
        R"({"day":3,"subZones":[],"catches":{},"anglerPenalties":{},"teamPenalties":{},"teamBonus":{}}]})");

    CompetitionRecord a = createRecord("Kampioenskappe", rules, c);
    CompetitionRecord b = createRecord("Kampioenskappe", rules, c);
    // The id must have the random-UUID layout, with version digit 4 and variant digit 8, 9, a or
    // b. Two calls must give different ids.
    EXPECT_TRUE(std::regex_match(
        a.id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
        << a.id;
    EXPECT_NE(a.id, b.id);
    // Timestamps are UTC with milliseconds, and a new record's createdAt and updatedAt are equal.
    EXPECT_TRUE(std::regex_match(a.createdAt, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)")))
        << a.createdAt;
    EXPECT_EQ(a.createdAt, a.updatedAt);
    EXPECT_EQ(a.rules, rules);
}

TEST(HasCatches, OnlyNonZeroEntriesCount) {
    CompetitionDay day;
    EXPECT_FALSE(hasCatches(day));
    day.catches.set("a", {});
    // An entry with zero fish and zero weight does not count as a catch.
    EXPECT_FALSE(hasCatches(day));
    Competition c;
    c.days = {day, day};
    EXPECT_FALSE(hasCatches(c));
    // Either a nonzero weight (0.001 kg with no fish) or a nonzero fish count (one fish weighing
    // 0) is enough.
    c.days[1].catches.set("b", {0, 0.001, {}, {}});
    EXPECT_TRUE(hasCatches(c.days[1]));
    EXPECT_TRUE(hasCatches(c));
    c.days[1].catches.set("b", {1, 0, {}, {}});
    EXPECT_TRUE(hasCatches(c));
}

// A start zone that is absent, null or not among the rule set's zones makes the angler a reserve;
// only a listed zone does not.
TEST(IsReserve, NullAbsentOrUnknownZoneMakesAReserve) {
    const std::vector<std::string> zones = {"A", "B"};
    Angler a;
    EXPECT_TRUE(isReserve(a, zones));
    a.startZone = OptionalNullable<std::string>::null();
    EXPECT_TRUE(isReserve(a, zones));
    a.startZone = std::string("G");
    EXPECT_TRUE(isReserve(a, zones));
    a.startZone = std::string("B");
    EXPECT_FALSE(isReserve(a, zones));
}

}  // namespace
}  // namespace vb
