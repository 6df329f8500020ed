/*
 * Tests the rule-set model: the two built-in rule sets and their default tables, validation with a
 * field and issue key for each check, upgrading of older documents, the order of handicap tables,
 * the typed RuleView with its fallbacks, and dotted-path editing. Most tests start from
 * disabledCopy(), change one thing through RuleSet::set or remove, and then compare the result.
 * Some compare JSON text, so member order counts as much as the values. Others compare the list of
 * RuleIssue values in the order validateRuleSet reports them.
 */
#include "model/rule_set.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace vb {
namespace {

using ::testing::ElementsAre;

// Returns a copy of the built-in disabled rule set, so each case can edit its own copy while the
// table from builtInRuleSets() stays as it is.
RuleSet disabledCopy() {
    return *builtInRuleSet("safbaf-disabled");
}

// Collects the member keys in the order the Json object iterates them. The expected lists are not
// sorted, so these checks prove that members keep their stored order.
std::vector<std::string> memberNames(const Json& object) {
    std::vector<std::string> names;
    for (auto it = object.begin(); it != object.end(); ++it) names.push_back(it.key());
    return names;
}

// The bank set is rebuilt here from the disabled one: id, name and notes change, both handicap
// tables are emptied and medals is dropped. Comparing the JSON text then checks values and member
// order in one step. Both built-ins must also validate with no issues.
TEST(BuiltInRuleSets, BankIsDisabledLessHandicapsAndMedalsInTheSameOrder) {
    const auto& all = builtInRuleSets();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].id(), "safbaf-bank");
    EXPECT_EQ(all[1].id(), "safbaf-disabled");
    for (const auto& rules : all) EXPECT_THAT(validateRuleSet(rules), ::testing::IsEmpty()) << rules.id();

    const Json& disabled = all[1].json();
    EXPECT_THAT(memberNames(disabled), ElementsAre("schemaVersion", "id", "name", "version", "effectiveFrom",
                                                   "notes", "facet", "structure", "catch", "handicaps",
                                                   "zonePlacing", "individual", "team", "medals"));
    EXPECT_EQ(toJsonText(disabled["handicaps"]["helperRating"]),
              R"({"1":0,"2":-0.05,"3":-0.09,"4":-0.15,"5":-0.15})");

    Json expectedBank = disabled;
    expectedBank["id"] = "safbaf-bank";
    expectedBank["name"] = "SAFBAF Oewerhengel / Bank Angling";
    expectedBank["notes"] =
        "10 points per qualifying fish (150 g and heavier) plus 10 points per kg. Same scoring as the "
        "Disabled "
        "workbook, without helpers.";
    expectedBank["handicaps"]["helperRating"] = Json::object();
    expectedBank["handicaps"]["category"] = Json::object();
    expectedBank.erase("medals");
    EXPECT_EQ(toJsonText(all[0].json()), toJsonText(expectedBank));
}

TEST(BuiltInRuleSets, DefaultsAreFreshCopiesWithTheTableValues) {
    auto species = defaultSpecies();
    // Species entries print only the members they hold: the third species has no notes member at
    // all, while its absent length limit prints as null.
    ASSERT_EQ(species.size(), 14u);
    EXPECT_EQ(toJsonText(toJson(species[0])),
              R"({"name":"Kleinbekgeelvis","group":"yellowfish","weighed":true,"minLengthMm":300,)"
              R"("notes":"Hoogstens 10 geelvis per dag geweeg"})");
    EXPECT_EQ(toJsonText(toJson(species[2])),
              R"({"name":"Karp","group":"other","weighed":true,"minLengthMm":null})");
    EXPECT_EQ(species.back().name, "Baars");
    auto groups = defaultCatchGroups();
    EXPECT_EQ(
        toJsonText(toJson(groups[0])) + toJsonText(toJson(groups[1])),
        R"({"id":"yellowfish","name":"Geelvis","maxFish":10}{"id":"other","name":"Ander spesies","maxFish":null})");
}

// Each case edits a valid rule set and lists the issues it must then have, in order.
TEST(ValidateRuleSet, ReportsEachCheckWithItsFieldAndKey) {
    // One edit and the issues it must produce. An empty list means the edited rule set is still
    // valid.
    struct Case {
        const char* what;
        std::function<void(RuleSet&)> edit;
        std::vector<RuleIssue> issues;
    };
    // Unedited, the disabled set has six zones A to F, 3 days and a shift of 2, so the zone
    // offsets run 0, 2 and 4 with no repeat. The repeat cases break that walk. With 4 days the
    // offsets are 0, 2, 4 and 6, and 6 mod 6 = 0 lands on A again. A shift of 3 gives 0, 3, 6. A
    // shift of 1.5 over 5 days gives 0, 1.5, 3, 4.5, 6. A shift of -1 stays distinct at 0, 5, 4
    // but fails the whole-number check.
    const std::vector<Case> cases = {
        {"blank name", [](RuleSet& r) { r.set("name", " \t"); }, {{"name", "issueRequired"}}},
        {"absent name", [](RuleSet& r) { r.remove("name"); }, {{"name", "issueRequired"}}},
        {"zones A B A",
         [](RuleSet& r) {
             r.set("structure.zones", {"A", "B", "A"});
         },
         {{"structure.zones", "issueDuplicateZones"}}},
        {"zones A b",
         [](RuleSet& r) {
             // The lowercase b is rejected. Days and shift drop to 2 and 1 because with two zones
             // the default 3 days at shift 2 give offsets 0, 2 and 4, all equal to 0 mod 2, which
             // would add a repeat issue.
             r.set("structure.zones", {"A", "b"});
             r.set("structure.days", 2);
             r.set("structure.zoneShiftPerDay", 1);
         },
         {{"structure.zones", "issueZoneLetters"}}},
        {"zones AA AB",
         [](RuleSet& r) {
             // Names of more than one capital letter are accepted, and these two differ, so no
             // issue is expected.
             r.set("structure.zones", {"AA", "AB"});
             r.set("structure.days", 2);
             r.set("structure.zoneShiftPerDay", 1);
         },
         {}},
        {"no zones",
         [](RuleSet& r) { r.set("structure.zones", Json::array()); },
         {{"structure.zones", "issueRequired"}}},
        {"4 days, shift 2, 6 zones",
         [](RuleSet& r) { r.set("structure.days", 4); },
         {{"structure.zoneShiftPerDay", "issueZoneRepeats"}}},
        {"shift 3 repeats on day 3",
         [](RuleSet& r) { r.set("structure.zoneShiftPerDay", 3); },
         {{"structure.zoneShiftPerDay", "issueZoneRepeats"}}},
        {"shift 0 with 2 days",
         [](RuleSet& r) {
             // A shift of 0 keeps every day in the same zone, so any second day repeats.
             r.set("structure.zoneShiftPerDay", 0);
             r.set("structure.days", 2);
         },
         {{"structure.zoneShiftPerDay", "issueZoneRepeats"}}},
        {"days 0 skips the repeat check",
         [](RuleSet& r) { r.set("structure.days", 0); },
         {{"structure.days", "issuePositiveWhole"}}},
        {"days 3.0 is whole", [](RuleSet& r) { r.set("structure.days", 3.0); }, {}},
        {"days 2.5",
         [](RuleSet& r) { r.set("structure.days", 2.5); },
         {{"structure.days", "issuePositiveWhole"}}},
        {"huge days repeat zones",
         [](RuleSet& r) { r.set("structure.days", 1e300); },
         {{"structure.zoneShiftPerDay", "issueZoneRepeats"}}},
        {"shift 1.5 over 3 days: offsets 0, 1.5, 3 differ",
         [](RuleSet& r) { r.set("structure.zoneShiftPerDay", 1.5); },
         {{"structure.zoneShiftPerDay", "issueWholeNumber"}}},
        {"shift 1.5 over 5 days comes back to 0",
         [](RuleSet& r) {
             r.set("structure.zoneShiftPerDay", 1.5);
             r.set("structure.days", 5);
         },
         {{"structure.zoneShiftPerDay", "issueWholeNumber"},
          {"structure.zoneShiftPerDay", "issueZoneRepeats"}}},
        {"shift -1 walks backwards without repeating",
         [](RuleSet& r) { r.set("structure.zoneShiftPerDay", -1); },
         {{"structure.zoneShiftPerDay", "issueWholeNumber"}}},
        {"absent shift",
         [](RuleSet& r) { r.remove("structure.zoneShiftPerDay"); },
         {{"structure.zoneShiftPerDay", "issueWholeNumber"},
          {"structure.zoneShiftPerDay", "issueZoneRepeats"}}},
        {"sub-zone size 1",
         [](RuleSet& r) { r.set("structure.maxSubZoneSize", 1); },
         {{"structure.maxSubZoneSize", "issueAtLeastTwo"}}},
        {"reserves -1",
         [](RuleSet& r) { r.set("structure.reserves", -1); },
         {{"structure.reserves", "issueWholeNumber"}}},
        {"fishAndWeight scoring nothing",
         [](RuleSet& r) {
             // The mode is left at fishAndWeight. Zero points per fish and zero per kg leave
             // nothing to score, and the issue is filed under pointsPerKg.
             r.set("catch.pointsPerFish", 0);
             r.set("catch.pointsPerKg", 0.0);
         },
         {{"catch.pointsPerKg", "issueNoPoints"}}},
        {"weightOnly scoring nothing",
         [](RuleSet& r) {
             // In weightOnly mode, zero rates raise no issue.
             r.set("catch.mode", "weightOnly");
             r.set("catch.pointsPerFish", 0);
             r.set("catch.pointsPerKg", 0);
         },
         {}},
        {"negative points and text weight",
         [](RuleSet& r) {
             // A number written as text fails the not-negative check just as -1 does.
             r.set("catch.pointsPerFish", -1);
             r.set("catch.minQualifyingFishKg", "0.15");
         },
         {{"catch.pointsPerFish", "issueNotNegative"}, {"catch.minQualifyingFishKg", "issueNotNegative"}}},
        {"5 decimals",
         [](RuleSet& r) { r.set("catch.weightDecimals", 5); },
         {{"catch.weightDecimals", "issueDecimals"}}},
        {"group without name and duplicate ids, bag limit 0",
         [](RuleSet& r) {
             // Group a has a blank name, and both a entries share an id and have a bag limit of 0.
             // Each kind of fault is reported once, in the order shown. The null limit on b
             // passes.
             r.set("catch.groups",
                   Json::parse(R"([{"id":"a","name":" ","maxFish":0},{"id":"a","name":"x","maxFish":0},
                                                    {"id":"b","name":"y","maxFish":null}])"));
             // Species are emptied because the built-in ones name groups this list no longer has,
             // which would add unknown-group issues.
             r.set("catch.species", Json::array());
         },
         {{"catch.groups", "issueRequired"},
          {"catch.groups", "issueDuplicateGroups"},
          {"catch.groups", "issuePositiveWhole"}}},
        {"species of an unknown group, blank and with length 0",
         [](RuleSet& r) {
             // The first species fails on a blank name, an unknown group and a length of 0. The
             // second has no length member and passes.
             r.set("catch.species", Json::parse(R"([{"name":"","group":"nope","weighed":true,"minLengthMm":0},
                                                     {"name":"Karp","group":"other","weighed":true}])"));
         },
         {{"catch.species", "issueRequired"},
          {"catch.species", "issueUnknownGroup"},
          {"catch.species", "issuePositiveWhole"}}},
        {"species group does not matter without groups",
         [](RuleSet& r) {
             // With no groups defined, the group a species names is not checked.
             r.set("catch.groups", Json::array());
             r.set("catch.species", Json::parse(R"([{"name":"Karp","group":"nope","weighed":true}])"));
         },
         {}},
        {"handicaps out of range, one issue per entry",
         [](RuleSet& r) {
             // Ratings 1.0 and -1.5 each report their own issue, while -0.99 passes. In the
             // category table, the blank key reports issueRequired and the text value a range
             // issue.
             r.set("handicaps.helperRating", Json::parse(R"({"1":1.0,"2":-1.5,"3":-0.99})"));
             r.set("handicaps.category", Json::parse(R"({" ":0,"2":"x"})"));
         },
         {{"handicaps.helperRating", "issueHandicapRange"},
          {"handicaps.helperRating", "issueHandicapRange"},
          {"handicaps.category", "issueRequired"},
          {"handicaps.category", "issueHandicapRange"}}},
        {"no zone tie-breakers",
         [](RuleSet& r) { r.set("zonePlacing.tieBreakers", Json::array()); },
         {{"zonePlacing.tieBreakers", "issueRequired"}}},
        {"count best 0",
         [](RuleSet& r) { r.set("team.countBest", 0); },
         {{"team.countBest", "issuePositiveWhole"}}},
        {"count best absent is null", [](RuleSet& r) { r.remove("team.countBest"); }, {}},
        {"bonus -1",
         [](RuleSet& r) { r.set("team.bonus.points", -1); },
         {{"team.bonus.points", "issueNotNegative"}}},
        {"bonus 5", [](RuleSet& r) { r.set("team.bonus.points", 5); }, {}},
        {"plausible weights 0 and text",
         [](RuleSet& r) {
             // Plausible weights must be numbers above zero, so 0 fails and so does the text 60.
             r.set("catch.plausibleFishKg", 0);
             r.set("catch.plausibleDayKg", "60");
         },
         {{"catch.plausibleFishKg", "issueAboveZero"}, {"catch.plausibleDayKg", "issueAboveZero"}}},
        {"plausible weights set", [](RuleSet& r) {
             r.set("catch.plausibleFishKg", 2.5);
             r.set("catch.plausibleDayKg", 20);
         },
         {}},
    };
    // Every case starts from a fresh copy, so no edit carries into the next case. The case name
    // labels any failing expectation.
    for (const auto& c : cases) {
        RuleSet rules = disabledCopy();
        c.edit(rules);
        EXPECT_EQ(validateRuleSet(rules), c.issues) << c.what;
    }
}

TEST(ValidateRuleSet, EmptyDocumentFailsInCheckOrderWithoutCrashing) {
    std::vector<std::string> fields;
    // An empty RuleSet reports in the fixed check order: name, then structure, catch and zone
    // placing. Absent catch groups and species, handicaps, team and medals raise nothing.
    for (const auto& issue : validateRuleSet(RuleSet())) fields.push_back(issue.field + " " + issue.message);
    EXPECT_THAT(
        fields,
        ElementsAre("name issueRequired", "structure.days issuePositiveWhole",
                    "structure.maxSubZoneSize issueAtLeastTwo", "structure.zoneShiftPerDay issueWholeNumber",
                    "structure.reserves issueWholeNumber", "structure.zones issueRequired",
                    "catch.pointsPerFish issueNotNegative", "catch.pointsPerKg issueNotNegative",
                    "catch.minQualifyingFishKg issueNotNegative", "catch.weightDecimals issueDecimals",
                    "zonePlacing.tieBreakers issueRequired"));
}

TEST(NormaliseRuleSet, UpgradesOldRuleSetsOnly) {
    // Builds a set in the older shape: subZoneSize stands in place of maxSubZoneSize and the
    // shift, and catch has no groups or species.
    RuleSet old = disabledCopy();
    old.remove("structure.maxSubZoneSize");
    old.remove("structure.zoneShiftPerDay");
    old.remove("catch.groups");
    old.remove("catch.species");
    old.set("structure.subZoneSize", 5);
    // Normalising drops subZoneSize, writes maxSubZoneSize as 7, appends a shift of 2 and refills
    // groups and species, so the catch record matches the built-in one again.
    RuleSet upgraded = normaliseRuleSet(old);
    const Json& structure = upgraded.json()["structure"];
    EXPECT_FALSE(structure.contains("subZoneSize"));
    EXPECT_EQ(structure["maxSubZoneSize"], 7);
    EXPECT_EQ(structure["zoneShiftPerDay"], 2);
    EXPECT_EQ(memberNames(structure).back(), "zoneShiftPerDay");  // new members go at the end
    EXPECT_EQ(upgraded.json()["catch"], disabledCopy().json()["catch"]);

    RuleSet complete = disabledCopy();
    // Here maxSubZoneSize is already present, so the extra subZoneSize is left alone and the set
    // comes back equal.
    complete.set("structure.subZoneSize", 5);
    EXPECT_EQ(normaliseRuleSet(complete), complete);

    // Present members keep their values; nothing else is filled in.
    RuleSet partial = disabledCopy();
    partial.remove("catch.species");
    partial.set("structure.maxSubZoneSize", 9);
    // A missing team record is not recreated.
    partial.remove("team");
    RuleSet partialUp = normaliseRuleSet(partial);
    EXPECT_EQ(partialUp.json()["structure"]["maxSubZoneSize"], 9);
    EXPECT_EQ(partialUp.json()["catch"]["species"].size(), 14u);
    EXPECT_FALSE(partialUp.json().contains("team"));

    // Without structure and catch records there is nothing to fill, and nothing breaks.
    EXPECT_EQ(normaliseRuleSet(RuleSet(Json::parse(R"({"structure":3})"))).json(),
              Json::parse(R"({"structure":3})"));
}

TEST(HandicapTables, WholeNumberKeysComeFirstInNumericOrder) {
    RuleSet rules = disabledCopy();
    // The table is emptied first, so only insertion order decides where keys that are not numbers
    // end up.
    rules.set("handicaps.helperRating", Json::object());
    for (const char* key : {"10", "x", "2", "01", "1", "-3", "4294967295", "4294967294"})
        setHandicapEntry(rules, "helperRating", key, 0);
    // Keys that read as whole numbers sort numerically ahead of the rest, so 10 follows 2. 01 with
    // its leading zero, -3 and 4294967295 are ordered with the other keys, in insertion order
    // after x. 4294967294 still sorts as a number.
    EXPECT_THAT(memberNames(*rules.find("handicaps.helperRating")),
                ElementsAre("1", "2", "10", "4294967294", "x", "01", "-3", "4294967295"));
    setHandicapEntry(rules, "helperRating", "x", -0.1);  // an existing key keeps its place
    // Removing a key leaves the other keys in their places.
    removeHandicapEntry(rules, "helperRating", "2");
    EXPECT_EQ(toJsonText(*rules.find("handicaps.helperRating")),
              R"({"1":0,"10":0,"4294967294":0,"x":-0.1,"01":0,"-3":0,"4294967295":0})");

    // A document read from outside gets the same order.
    auto read = ruleSetFromJson(Json::parse(R"({"handicaps":{"category":{"b":0,"3":0,"1":0}}})"));
    ASSERT_TRUE(read);
    // ruleSetFromJson reorders the category table so 1 and 3 come before b, although the input
    // listed b first.
    EXPECT_EQ(toJsonText(read->json()), R"({"handicaps":{"category":{"1":0,"3":0,"b":0}}})");
}

TEST(RuleView, ReadsTypedValuesAndFallsBackOnWrongTypes) {
    RuleView builtIn = viewRules(disabledCopy());
    EXPECT_EQ(builtIn.zones, (std::vector<std::string>{"A", "B", "C", "D", "E", "F"}));
    EXPECT_TRUE(builtIn.team.bonusIsNumberOfTeams);
    EXPECT_TRUE(builtIn.medalsEnabled());
    EXPECT_EQ(builtIn.helperRating.size(), 5u);
    EXPECT_EQ(*builtIn.helperRating.find("3"), -0.09);
    EXPECT_EQ(builtIn.groups[0].maxFish, 10);
    EXPECT_FALSE(builtIn.groups[1].maxFish);
    // The bank set has no medals member, so the optional medals in its view stays empty.
    EXPECT_FALSE(viewRules(*builtInRuleSet("safbaf-bank")).medals);
    // Rule sets from before the entry checks: their plausible weights are the defaults.
    EXPECT_EQ(builtIn.plausibleFishKg, 15);
    EXPECT_EQ(builtIn.plausibleDayKg, 60);
    RuleSet limits = disabledCopy();
    limits.set("catch.plausibleFishKg", 9.5);
    limits.set("catch.plausibleDayKg", 40);
    EXPECT_EQ(viewRules(limits).plausibleFishKg, 9.5);
    EXPECT_EQ(viewRules(limits).plausibleDayKg, 40);
    // The plausible weights survive a write to the rule-file format and a read back.
    const auto fromFile = readRuleSetFile(writeRuleSetFile(limits));
    ASSERT_TRUE(fromFile);
    EXPECT_EQ(viewRules(*fromFile).plausibleDayKg, 40) << "a .vbrules file carries them";

    // Every member below has a wrong type or value. The checks show which readings fall back to a
    // default and which keep what they can use.
    RuleSet odd = RuleSet(Json::parse(R"({
        "structure": {"days": "3", "zones": ["A", 7, "B"], "maxSubZoneSize": 1e12, "shortSubZone": "fewerPegs"},
        "catch": {"mode": "nonsense", "pointsPerKg": 2.5, "groups": [5, {"id": "g", "maxFish": 2.5}]},
        "handicaps": {"helperRating": {"1": "x", "2": -0.1}},
        "zonePlacing": {"scheme": "ascending", "tieBreakers": ["weight", "bogus", "fishCount"]},
        "team": {"countBest": 4.0, "bonus": {"label": 3, "points": 7}},
        "medals": {"enabled": false, "rankBy": "totalFish"}
    })"));
    RuleView v = viewRules(odd);
    EXPECT_EQ(v.days, 3);  // text: the default
    // The number 7 is dropped from the list, and the text zones are kept.
    EXPECT_EQ(v.zones, (std::vector<std::string>{"A", "B"}));
    // 1e12 does not fit an int, so it is clamped to 2147483647 instead of falling back to a
    // default.
    EXPECT_EQ(v.maxSubZoneSize, 2147483647);
    EXPECT_EQ(v.shortSubZone, ShortSubZone::fewerPegs);
    // The unknown mode falls back to fishAndWeight. The absent pointsPerFish reads as 10, and
    // pointsPerKg keeps 2.5.
    EXPECT_EQ(v.catchMode, CatchMode::fishAndWeight);
    EXPECT_EQ(v.pointsPerKg, 2.5);
    EXPECT_EQ(v.pointsPerFish, 10);
    // The number 5 is not a group and is skipped. A fractional bag limit of 2.5 reads as no limit.
    ASSERT_EQ(v.groups.size(), 1u);
    EXPECT_FALSE(v.groups[0].maxFish);
    // The text rating for key 1 reads as 0.
    EXPECT_EQ(*v.helperRating.find("1"), 0);
    EXPECT_EQ(v.zonePlacing.scheme, PlacingScheme::ascending);
    // The unknown tie-breaker is dropped, and the others keep their order.
    EXPECT_THAT(v.zonePlacing.tieBreakers, ElementsAre(ZoneTieBreaker::weight, ZoneTieBreaker::fishCount));
    // 4.0 is whole and reads as 4.
    EXPECT_EQ(v.team.countBest, 4);
    // The number label falls back to POC. bonusIsNumberOfTeams reads false here, where the
    // built-in set reads true.
    EXPECT_EQ(v.team.bonusLabel, "POC");
    EXPECT_FALSE(v.team.bonusIsNumberOfTeams);
    EXPECT_EQ(v.team.bonusPoints, 7);
    // A medals record that is present but disabled still yields a medals value, so medalsEnabled()
    // is what tells whether medals are on.
    ASSERT_TRUE(v.medals);
    EXPECT_FALSE(v.medalsEnabled());
    EXPECT_EQ(v.medals->rankBy, MedalRankBy::totalFish);
}

TEST(RuleSetPaths, SetKeepsPlacesAndAppendsNewMembers) {
    // The root keeps a before b. set replaces values in place and appends the members it creates,
    // including whole records missing along the path.
    RuleSet rules(Json::parse(R"({"a":1,"b":{"c":2}})"));
    rules.set("a", 5);
    rules.set("b.d", 3);
    rules.set("e.f", true);
    rules.set("a.x", 1);  // a text or number on the way becomes a record
    EXPECT_EQ(toJsonText(rules.json()), R"({"a":{"x":1},"b":{"c":2,"d":3},"e":{"f":true}})");
    rules.remove("b.c");
    // Removing a path that does not exist changes nothing.
    rules.remove("zz.y");
    EXPECT_EQ(toJsonText(rules.json()), R"({"a":{"x":1},"b":{"d":3},"e":{"f":true}})");
    EXPECT_EQ(rules.find("b.zz"), nullptr);
    // A document whose root is not an object becomes an empty object.
    EXPECT_EQ(RuleSet(Json::array()).json(), Json::object());
}

}  // namespace
}  // namespace vb
