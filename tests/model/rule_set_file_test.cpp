/*
 * Tests the rule-set file format. writeRuleSetFile prints indented JSON that starts with a format
 * tag and schemaVersion. readRuleSetFile checks the tag, the version and the required sections,
 * drops the tag, upgrades old members and returns a RuleSetFileError when it refuses a file.
 * messageKey turns each error into a message key.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "model/rule_set.h"

namespace vb {
namespace {

TEST(RuleSetFile, BuiltInFileTextIsPrettyWithFormatFirst) {
    std::string text = writeRuleSetFile(*builtInRuleSet("safbaf-disabled"));
    // The format tag, schemaVersion and id lead the file with two-space indentation. The lines
    // searched for afterwards show numbers in JavaScript form (0.15, -0.05) and a null member that
    // is kept.
    EXPECT_THAT(text, ::testing::StartsWith(
                          "{\n  \"format\": \"vangbord-rules\",\n  \"schemaVersion\": 1,\n  \"id\": "
                          "\"safbaf-disabled\",\n"));
    for (const char* line :
         {"\n    \"zones\": [\n      \"A\",\n", "\n    \"minQualifyingFishKg\": 0.15,\n",
          "\n      \"2\": -0.05,\n", "\n    \"countBest\": null,\n", "\n    \"sessionHours\": 8,\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    // The text ends at the closing brace, with no newline after it.
    EXPECT_EQ(text.back(), '}');
}

TEST(RuleSetFile, RoundTripKeepsOrderAndUnknownMembersAndDropsFormat) {
    RuleSet rules = *builtInRuleSet("safbaf-bank");
    // An unknown nested member, an unknown top-level member and an unknown group member ("colour")
    // must all survive writing and reading again, in their order.
    rules.set("structure.futureKnob", Json::parse(R"({"z":1,"a":[1.5,"ë"]})"));
    rules.set("zzTopLevel", "kept");
    rules.set("catch.groups", Json::parse(R"([{"id":"g","name":"G","maxFish":null,"colour":"red"}])"));
    auto read = readRuleSetFile(writeRuleSetFile(rules));
    ASSERT_TRUE(read);
    EXPECT_EQ(toJsonText(read->json()), toJsonText(rules.json()));
    EXPECT_FALSE(read->json().contains("format"));
    // Writing what was read gives the same text, so repeated saves stay stable.
    EXPECT_EQ(writeRuleSetFile(*read), writeRuleSetFile(rules));
}

TEST(RuleSetFile, AnIntegerBeyondADoubleReadsBackAsTheSameRuleSet) {
    std::string text = writeRuleSetFile(*builtInRuleSet("safbaf-bank"));
    const std::string member = "\"maxSubZoneSize\": ";
    // The position just after the member name is found; the replace below swaps everything up to
    // the next comma for the oversized integer.
    const std::size_t at = text.find(member) + member.size();
    text.replace(at, text.find(',', at) - at, "66666666666666667");
    auto read = readRuleSetFile(text);
    ASSERT_TRUE(read);
    // 66666666666666667 reads as the nearest double, 66666666666666664. Writing that value and
    // reading it again gives an equal rule set and the same text.
    EXPECT_EQ(read->json()["structure"]["maxSubZoneSize"].get<double>(), 66666666666666664.0);
    const std::string written = writeRuleSetFile(*read);
    EXPECT_NE(written.find(member + "66666666666666664,"), std::string::npos);
    auto again = readRuleSetFile(written);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *read);
    EXPECT_EQ(writeRuleSetFile(*again), written);
}

// Anything that is not an object with exactly the format tag, a numeric schemaVersion and all six
// sections as objects is refused as not a rule set. A trailing space in the tag, a schemaVersion
// given as text and a missing team section are examples.
TEST(RuleSetFile, RefusesForeignNewerAndIncompleteFiles) {
    const std::string body =
        R"("structure":{},"catch":{},"handicaps":{},"zonePlacing":{},"individual":{},"team":{})";
    struct Case {
        std::string text;
        RuleSetFileError error;
    } cases[] = {
        {"[]", RuleSetFileError::fileNotRuleSet},
        {"[1,2]", RuleSetFileError::fileNotRuleSet},
        {"null", RuleSetFileError::fileNotRuleSet},
        {"3", RuleSetFileError::fileNotRuleSet},
        {"\"vangbord-rules\"", RuleSetFileError::fileNotRuleSet},
        {"{not json", RuleSetFileError::fileNotRuleSet},
        {"", RuleSetFileError::fileNotRuleSet},
        {"{" + body + "}", RuleSetFileError::fileNotRuleSet},
        {R"({"format":"vangbord-rules ","schemaVersion":1,)" + body + "}", RuleSetFileError::fileNotRuleSet},
        {R"({"format":"vangbord-rules","schemaVersion":"1",)" + body + "}", RuleSetFileError::fileNotRuleSet},
        {R"({"format":"vangbord-rules",)" + body + "}", RuleSetFileError::fileNotRuleSet},
        {R"({"format":"vangbord-rules","schemaVersion":2,)" + body + "}", RuleSetFileError::fileNewerVersion},
        {R"({"format":"vangbord-rules","schemaVersion":1.5})", RuleSetFileError::fileNewerVersion},
        {R"({"format":"vangbord-rules","schemaVersion":1,"structure":{},"catch":{},"handicaps":{},)"
         R"("zonePlacing":{},"individual":{}})",
         RuleSetFileError::fileNotRuleSet},
        {R"({"format":"vangbord-rules","schemaVersion":1,"structure":{},"catch":{},"handicaps":{},)"
         R"("zonePlacing":{},"individual":{},"team":null})",
         RuleSetFileError::fileNotRuleSet},
        {R"({"format":"vangbord-rules","schemaVersion":1,"structure":[],"catch":{},"handicaps":{},)"
         R"("zonePlacing":{},"individual":{},"team":{}})",
         RuleSetFileError::fileNotRuleSet},
        {std::string(300, '[') + std::string(300, ']'), RuleSetFileError::fileNotRuleSet},
    };
    for (const auto& c : cases) {
        auto read = readRuleSetFile(c.text);
        ASSERT_FALSE(read) << c.text;
        EXPECT_EQ(read.error(), c.error) << c.text;
    }
    // The keys are the enumerator names.
    EXPECT_EQ(messageKey(RuleSetFileError::fileNotRuleSet), "fileNotRuleSet");
    EXPECT_EQ(messageKey(RuleSetFileError::fileNewerVersion), "fileNewerVersion");
}

// An old file has subZoneSize 5 in structure. It reads back with maxSubZoneSize 7 and
// zoneShiftPerDay 2, two catch groups, 14 species and its helperRating keys reordered to "1"
// before "2".
TEST(RuleSetFile, ReadingUpgradesOldRuleSets) {
    auto read = readRuleSetFile(
        R"({"format":"vangbord-rules","schemaVersion":1,"name":"Old","structure":{"days":3,"subZoneSize":5},)"
        R"("catch":{"mode":"weightOnly"},"handicaps":{"helperRating":{"2":-0.1,"1":0}},"zonePlacing":{},)"
        R"("individual":{},"team":{}})");
    ASSERT_TRUE(read);
    EXPECT_EQ(toJsonText(read->json()["structure"]), R"({"days":3,"maxSubZoneSize":7,"zoneShiftPerDay":2})");
    EXPECT_EQ(read->json()["catch"]["groups"].size(), 2u);
    EXPECT_EQ(read->json()["catch"]["species"].size(), 14u);
    EXPECT_EQ(toJsonText(read->json()["handicaps"]), R"({"helperRating":{"1":0,"2":-0.1}})");
}

}  // namespace
}  // namespace vb
